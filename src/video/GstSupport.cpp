/*
 * Implements the shared GStreamer helpers: one-time initialisation, element creation, bus watching
 * and draining, error text, and pairing the wall clock with a pipeline's running time.
 */
#include "video/GstSupport.h"

#include <chrono>
#include <cstring>
#include <mutex>

namespace jex::video {

bool EnsureGstreamer(std::string* error) {
  // The outcome and its reason are cached, so every later call repeats the first attempt's answer
  // without retrying.
  static std::once_flag once;
  static bool ready = false;
  static std::string failure;
  std::call_once(once, [] {
    GError* problem = nullptr;
    ready = gst_init_check(nullptr, nullptr, &problem);
    if (!ready) failure = problem ? problem->message : "GStreamer cannot be initialised";
    if (problem) g_error_free(problem);
  });
  if (!ready && error) *error = failure;
  return ready;
}

GstElement* MakeElement(const char* factory, const char* name) { return gst_element_factory_make(factory, name); }

guint WatchBus(GstElement* element, std::function<void(GstMessage*)> handle) {
  using Handler = std::function<void(GstMessage*)>;
  BusHandle bus(gst_element_get_bus(element));
  // The handler is moved onto the heap and deleted by the destroy notify when the watch is
  // removed; returning G_SOURCE_CONTINUE keeps the watch until then.
  return gst_bus_add_watch_full(
      bus.get(), G_PRIORITY_DEFAULT,
      [](GstBus*, GstMessage* message, gpointer data) -> gboolean {
        (*static_cast<Handler*>(data))(message);
        return G_SOURCE_CONTINUE;
      },
      new Handler(std::move(handle)), [](gpointer data) { delete static_cast<Handler*>(data); });
}

void DrainBus(GstElement* element, const std::function<void(GstMessage*)>& handle) {
  BusHandle bus(gst_element_get_bus(element));
  // gst_bus_pop returns null once the bus is empty; each message is unreffed after the call, so a
  // handler that keeps one must take its own reference.
  while (GstMessage* message = gst_bus_pop(bus.get())) {
    handle(message);
    gst_message_unref(message);
  }
}

std::string ErrorText(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
    gst_message_parse_error(message, &error, &debug);
  else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
    gst_message_parse_warning(message, &error, &debug);
  std::string text = error ? error->message : "unknown GStreamer error";
  // The operating system's reason, when the detail names one.
  const char* system = debug ? std::strstr(debug, "system error: ") : nullptr;
  // For a detail containing "system error: No space left", the text becomes "<message> (No space
  // left)".
  if (system) text += std::string(" (") + (system + std::strlen("system error: ")) + ")";
  if (error) g_error_free(error);
  g_free(debug);
  return text;
}

cpHighTime PreciseNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto micro = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
  int64_t seconds = micro / 1000000;
  int64_t rest = micro % 1000000;
  // Integer division truncates toward zero: for -1500000 µs, seconds -1 and rest -500000 become -2
  // and 500000, that is -2 + 0.5 = -1.5 s.
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  return cpHighTime(seconds, static_cast<double>(rest) / 1e6);
}

bool SampleWallClock(GstElement* pipeline, cpHighTime* wall, GstClockTime* runningTime) {
  GstClock* clock = gst_element_get_clock(pipeline);
  if (!clock) return false;
  // The wall clock read between two readings of the pipeline's clock.
  GstClockTime before = gst_clock_get_time(clock);
  cpHighTime now = PreciseNow();
  GstClockTime after = gst_clock_get_time(clock);
  GstClockTime base = gst_element_get_base_time(pipeline);
  gst_object_unref(clock);
  // The midpoint of the two readings stands for the moment the wall clock was read; before 1000,
  // after 1200 gives 1100, without adding the two.
  GstClockTime middle = before + (after - before) / 2;
  // Before the base time the running time would be negative.
  if (middle < base) return false;
  *wall = now;
  *runningTime = middle - base;
  return true;
}

}  // namespace jex::video
