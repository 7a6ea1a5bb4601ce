/*
 * Writes the video fixtures that the tests play back. WriteTestVideo runs a short GStreamer
 * pipeline that encodes test-pattern frames as JPEG into an AVI file. WriteTestRecording creates a
 * multi-part index and calls WriteTestVideo once per part. After each part is written, it appends
 * that part's times to the index. IterateUntil keeps the default GLib main context running while
 * it waits, so that bus callbacks can still fire.
 */
#include "video/VideoFixtures.h"

#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/Wait.h"
#include "video/GstSupport.h"
#include "video/MultiPartIndexFile.h"

namespace jex::test {

bool WriteTestVideo(const std::string& path, int width, int height, int frames, int fps, std::string* error,
                    int pattern) {
  if (!video::EnsureGstreamer(error)) return false;
  GstElement* pipeline = gst_pipeline_new("fixture");
  GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* encoder = gst_element_factory_make("jpegenc", nullptr);
  GstElement* muxer = gst_element_factory_make("avimux", nullptr);
  GstElement* sink = gst_element_factory_make("filesink", nullptr);
  // The num-buffers limit makes the source send end-of-stream after the given number of frames,
  // which is what the wait below depends on.
  g_object_set(source, "num-buffers", frames, "pattern", pattern, nullptr);
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width,
                                      "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, fps, 1, nullptr);
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  g_object_set(sink, "location", path.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(pipeline), source, filter, encoder, muxer, sink, nullptr);
  bool ok = gst_element_link_many(source, filter, encoder, muxer, sink, nullptr) &&
            gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  if (ok) {
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks until EOS or an error, for at most 30 s; if the wait times out, message is null.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ok && error) *error = message ? video::ErrorText(message) : "timed out writing " + path;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
  } else if (error) {
    *error = "cannot start the fixture pipeline for " + path;
  }
  // The pipeline is set to NULL on every path, even a failed link or start, so that the file sink
  // is closed before the pipeline is unreferenced.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

std::string WriteTestRecording(const std::string& folder, const std::string& base, int parts, double seconds,
                               double gap, const cpHighTime& start, int width, int height, int fps,
                               std::string* error) {
  std::string indexPath = folder + "/" + base + ".avi.multi";
  MultiPartIndexFile index;
  if (!index.Create(indexPath)) {
    if (error) *error = index.GetLastError();
    return {};
  }
  for (int i = 0; i < parts; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%04d.avi", base.c_str(), i);
    // The frame count is rounded to nearest: 2.5 s at 15 fps gives 37.5 + 0.5, which becomes 38.
    // The pattern cycles through values 0 to 19, so neighbouring parts look different.
    if (!WriteTestVideo(folder + "/" + name, width, height, static_cast<int>(seconds * fps + 0.5), fps, error, i % 20))
      return {};
    // Parts start at regular intervals: with 2 s parts and a 0.5 s gap, part 2 starts 5 s after
    // start.
    cpHighTime partStart = start + i * (seconds + gap);
    // Only the bare name is stored, because AppendPart refuses names that contain a folder. On any
    // failure the function returns an empty string, not the index path.
    if (!index.AppendPart(name, partStart, partStart + seconds)) {
      if (error) *error = index.GetLastError();
      return {};
    }
  }
  return indexPath;
}

bool IterateUntil(const std::function<bool()>& done, int maxMilliseconds) {
  return WaitUntil(
      [&] {
        // Handles every pending event without blocking before each check, so that done sees the
        // state those events produce.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
      },
      std::chrono::milliseconds(maxMilliseconds));
}

}  // namespace jex::test
