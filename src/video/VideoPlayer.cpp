/*
 * Plays a recorded video file through playbin with the frame display sink and a fakesink for
 * audio, and reports load, end and error to a Listener. Build makes the pipeline once. Load checks
 * the file, sets its URI and asks for PAUSED, and Handle completes the load on ASYNC_DONE, whether
 * that message comes through the bus watch or through ProcessMessages. Positions are in
 * milliseconds, and during a seek Tell reports the target. DiscoverVideoFile probes a file's
 * duration and frame size on its own, without a player.
 */
#include "video/VideoPlayer.h"

#include <gst/pbutils/pbutils.h>

#include <cmath>
#include <unistd.h>

#include "core/util/PosixFile.h"
#include "video/GstSupport.h"

namespace jex::video {
namespace {

constexpr int kPlayVideo = 1 << 0;  // playbin's flag for the video stream only

std::string UriOf(const std::string& path, std::string* error) {
  GError* problem = nullptr;
  // A relative path becomes an absolute file URI.
  gchar* uri = gst_filename_to_uri(path.c_str(), &problem);
  std::string result = uri ? uri : "";
  // On failure the result is empty and *error gets the reason.
  if (!uri && error) *error = problem ? problem->message : "not a file name";
  g_free(uri);
  if (problem) g_error_free(problem);
  return result;
}

// The file must exist, be a regular file and be readable. Checked without
// waiting: a named pipe would hold the open until a writer came.
bool Readable(const std::string& path, std::string* error) {
  int64_t size = 0;
  std::string reason;
  // The descriptor is only a test and is closed again; playbin opens the file itself through the
  // URI.
  const int fd = jex::posix_file::OpenRegularFileReadOnly(path.c_str(), &size, &reason);
  if (fd < 0) {
    if (error) *error = path + ": " + reason;
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

VideoPlayer::VideoPlayer(Listener* listener) : listener_(listener) {}

VideoPlayer::~VideoPlayer() {
  if (!playbin_) return;
  // Stopping the pipeline before releasing it ends the streaming threads, which call into
  // display_.
  gst_element_set_state(playbin_, GST_STATE_NULL);
  if (busWatch_) {
    BusHandle bus(gst_element_get_bus(playbin_));
    gst_bus_remove_watch(bus.get());
  }
  gst_object_unref(playbin_);
}

bool VideoPlayer::Build(std::string* error) {
  if (playbin_) return true;
  if (!EnsureGstreamer(error)) return false;
  playbin_ = MakeElement("playbin", "player");
  GstElement* sink = MakeDisplaySink(&display_, true);
  GstElement* silence = MakeElement("fakesink");
  // Any missing part releases all of them and resets playbin_, so a later Build tries again.
  if (!playbin_ || !sink || !silence) {
    for (GstElement* e : {playbin_, sink, silence})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    playbin_ = nullptr;
    if (error) *error = "the GStreamer playback plug-ins are missing (playbin, videoconvert, appsink)";
    return false;
  }
  // Sinks the floating reference, so this object owns playbin_ and the destructor drops it.
  gst_object_ref_sink(playbin_);
  g_object_set(playbin_, "video-sink", sink, "audio-sink", silence, "flags", kPlayVideo, nullptr);
  // The handler captures this; the destructor removes the watch before the player goes.
  busWatch_ = WatchBus(playbin_, [this](GstMessage* message) { Handle(message); });
  return true;
}

bool VideoPlayer::Load(const std::string& path, std::string* error) {
  // Unloading first means a failed Load leaves nothing loaded.
  Unload();
  if (path.empty()) return false;
  if (!Readable(path, error) || !Build(error)) return false;
  std::string uri = UriOf(path, error);
  if (uri.empty()) return false;
  path_ = path;
  rate_ = 1.0;
  g_object_set(playbin_, "uri", uri.c_str(), nullptr);
  // Set before the state change so that the next ASYNC_DONE counts as the end of this load.
  loading_ = true;
  if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    // Errors of a failed start wait on the bus: they belong to this load.
    BusHandle bus(gst_element_get_bus(playbin_));
    std::string reason = "cannot play " + path;
    // The last queued error supplies the reason; without any, the general text stays.
    while (GstMessage* message = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)) {
      reason = ErrorText(message);
      gst_message_unref(message);
    }
    Unload();
    if (error) *error = reason;
    return false;
  }
  return true;
}

void VideoPlayer::Unload() {
  if (playbin_) {
    gst_element_set_state(playbin_, GST_STATE_NULL);
    // Messages of the old file must not reach the next one.
    BusHandle bus(gst_element_get_bus(playbin_));
    // Flushing drops all pending messages, and turning it off again lets the bus take new ones.
    gst_bus_set_flushing(bus.get(), TRUE);
    gst_bus_set_flushing(bus.get(), FALSE);
  }
  path_.clear();
  loading_ = loaded_ = playing_ = seeking_ = false;
  rate_ = 1.0;
}

bool VideoPlayer::Play() {
  if (!playbin_ || !HasMedia()) return false;
  playing_ = true;
  return gst_element_set_state(playbin_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool VideoPlayer::Pause() {
  if (!playbin_ || !HasMedia()) return false;
  playing_ = false;
  return gst_element_set_state(playbin_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool VideoPlayer::Stop() {
  // Stop pauses, then seeks to 0 at the current rate.
  if (!Pause()) return false;
  return Seek(0);
}

bool VideoPlayer::Seek(int64_t milliseconds) { return Seek(milliseconds, rate_); }

bool VideoPlayer::Seek(int64_t milliseconds, double rate) {
  // Only a finite rate above 0 is accepted, so reverse and frozen playback are refused; a negative
  // position becomes 0.
  if (!playbin_ || !HasMedia() || !std::isfinite(rate) || rate <= 0.0) return false;
  if (milliseconds < 0) milliseconds = 0;
  rate_ = rate;
  // FLUSH drops queued data so the new position shows at once, and ACCURATE lands on the exact
  // time rather than a keyframe. The stop type NONE keeps the end position.
  auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!gst_element_seek(playbin_, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                        static_cast<gint64>(milliseconds) * GST_MSECOND, GST_SEEK_TYPE_NONE,
                        static_cast<gint64>(GST_CLOCK_TIME_NONE)))
    return false;
  seekTargetMs_ = milliseconds;
  seeking_ = true;
  return true;
}

bool VideoPlayer::SetPlaybackRate(double rate) {
  int64_t position = Tell();
  // Keeps the position while changing speed: at 12345 ms, rate 2 seeks to 12345 ms at 2.0.
  return Seek(position < 0 ? 0 : position, rate);
}

int64_t VideoPlayer::Tell() const {
  // Until a seek has completed the pipeline still reports the old position.
  if (seeking_ && HasMedia()) return seekTargetMs_;
  gint64 position = 0;
  if (!playbin_ || !HasMedia() || !gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) || position < 0)
    return -1;
  // Nanoseconds are turned into milliseconds by truncating: 1999999 ns gives 1 ms.
  return position / static_cast<gint64>(GST_MSECOND);
}

int64_t VideoPlayer::Length() const {
  gint64 duration = 0;
  if (!playbin_ || !HasMedia() || !gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) || duration < 0)
    return -1;
  return duration / static_cast<gint64>(GST_MSECOND);
}

void VideoPlayer::ProcessMessages() {
  if (playbin_) DrainBus(playbin_, [this](GstMessage* message) { Handle(message); });
}

void VideoPlayer::Handle(GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
      // A message of an earlier seek may arrive after a later seek began:
      // the seek is done only when nothing waits for a preroll any more.
      seeking_ = gst_element_get_state(playbin_, nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC;
      // Only the first ASYNC_DONE after Load marks the file as loaded and tells the listener.
      if (loading_) {
        loading_ = false;
        loaded_ = true;
        if (listener_) listener_->OnMediaLoaded();
      }
      break;
    case GST_MESSAGE_EOS:
      if (listener_) listener_->OnMediaFinished();
      break;
    case GST_MESSAGE_ERROR: {
      std::string text = ErrorText(message);
      // The pipeline stops and every flag is cleared before the listener hears of the error.
      gst_element_set_state(playbin_, GST_STATE_NULL);
      loading_ = loaded_ = playing_ = seeking_ = false;
      if (listener_) listener_->OnMediaError(text);
      break;
    }
    default: break;
  }
}

VideoFileInfo DiscoverVideoFile(const std::string& path, int timeoutMs) {
  VideoFileInfo info;
  if (!EnsureGstreamer(&info.error)) return info;
  std::string uri = UriOf(path, &info.error);
  if (uri.empty()) return info;
  GError* problem = nullptr;
  // The timeout is turned from milliseconds into nanoseconds: 5000 gives 5 seconds.
  // gst_discoverer_discover_uri blocks up to that long.
  GstDiscoverer* discoverer = gst_discoverer_new(static_cast<GstClockTime>(timeoutMs) * GST_MSECOND, &problem);
  if (!discoverer) {
    info.error = problem ? problem->message : "no discoverer";
    if (problem) g_error_free(problem);
    return info;
  }
  GstDiscovererInfo* found = gst_discoverer_discover_uri(discoverer, uri.c_str(), &problem);
  if (found && gst_discoverer_info_get_result(found) == GST_DISCOVERER_OK) {
    GstClockTime duration = gst_discoverer_info_get_duration(found);
    info.durationMs = GST_CLOCK_TIME_IS_VALID(duration) ? static_cast<int64_t>(duration / GST_MSECOND) : -1;
    GList* streams = gst_discoverer_info_get_video_streams(found);
    if (streams) {
      // Only the first video stream gives the size.
      auto* video = GST_DISCOVERER_VIDEO_INFO(streams->data);
      info.width = static_cast<int>(gst_discoverer_video_info_get_width(video));
      info.height = static_cast<int>(gst_discoverer_video_info_get_height(video));
      info.ok = true;
    } else {
      info.error = path + " holds no video";
    }
    gst_discoverer_stream_info_list_free(streams);
  } else {
    // Any result other than OK takes the GError message when there is one, and otherwise "cannot
    // read <path>".
    info.error = problem ? problem->message : "cannot read " + path;
  }
  if (found) gst_discoverer_info_unref(found);
  if (problem) g_error_free(problem);
  g_object_unref(discoverer);
  return info;
}

}  // namespace jex::video
