// Small helpers over GStreamer shared by the capture and playback pipelines.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>

#include "core/util/cpHighTime.h"

namespace jex::video {

// Initialises GStreamer once per process; false with the reason when it
// cannot be initialised (then no video works, and callers say so).
bool EnsureGstreamer(std::string* error = nullptr);

// Owning handles for GStreamer objects.
struct GstObjectUnref {
  void operator()(gpointer object) const {
    if (object) gst_object_unref(object);
  }
};
template <typename T>
using GstHandle = std::unique_ptr<T, GstObjectUnref>;
using ElementHandle = GstHandle<GstElement>;
using PadHandle = GstHandle<GstPad>;
using BusHandle = GstHandle<GstBus>;

// Makes an element of the given factory; null when the plug-in is missing.
GstElement* MakeElement(const char* factory, const char* name = nullptr);

// Calls `handle` with every message of the element's bus, on the thread that
// runs the default main context; the watch ends with gst_bus_remove_watch.
guint WatchBus(GstElement* element, std::function<void(GstMessage*)> handle);
// Hands every message waiting on the element's bus to `handle` now, in order.
void DrainBus(GstElement* element, const std::function<void(GstMessage*)>& handle);

// The text of an error or warning message, with the system's reason when it gives one.
std::string ErrorText(GstMessage* message);

// The wall clock with microseconds (the system's time stamps carry only
// milliseconds; the index times of the video parts want the frames' own).
cpHighTime PreciseNow();

// The wall-clock time and the pipeline's running time at one moment, for
// turning running times into wall-clock times. False when the pipeline has no
// clock yet.
bool SampleWallClock(GstElement* pipeline, cpHighTime* wall, GstClockTime* runningTime);

}  // namespace jex::video
