/*
 * Runs a GStreamer capture pipeline in which a source is converted and scaled to BGR pictures and
 * a tee feeds an optional display branch, an optional recording branch that writes AVI parts
 * through splitmuxsink, or a fakesink when neither is planned. Start builds the pipeline, plays it
 * and waits on changed_ until the first picture arrives (and, when recording, a part is open) or
 * an error is seen. Callbacks on the streaming threads (the bus sync handler and the two pad
 * probes) note errors, EOS, frame counts, sizes and part times under mutex_ and wake changed_.
 * Handle runs on the main context through the bus watch and passes those notes to the listener.
 * Stop ends the recording with EOS, waits for the parts to close and drains the bus, then Release
 * tears everything down.
 */
#include "video/CapturePipeline.h"

#include <gst/video/video.h>

#include <chrono>

#include "video/GstSupport.h"

namespace jex::video {
namespace {

constexpr int kStartTimeoutMs = 5000;  // a camera may take a while to deliver
constexpr int kStopTimeoutMs = 10000;  // the file branch drains its queue
// Bounds each wait in Stop for the open parts to close, both after a normal EOS and after an
// upstream failure.
constexpr int kFailedStopTimeoutMs = 2000;

// Names of the element messages splitmuxsink posts as a part opens and closes; both OnSyncMessage
// and Handle match on them.
constexpr const char* kPartOpened = "splitmuxsink-fragment-opened";
constexpr const char* kPartClosed = "splitmuxsink-fragment-closed";

// Adds the element only when it was made and returns it unchanged, so callers can create and add
// in one step and test for null once; the bin takes the element's floating reference.
GstElement* Add(GstElement* bin, GstElement* element) {
  if (element) gst_bin_add(GST_BIN(bin), element);
  return element;
}

}  // namespace

CapturePipeline::CapturePipeline(Listener* listener) : listener_(listener) {}

CapturePipeline::~CapturePipeline() { Stop(); }

// Waits on changed_ under mutex_ until `done` holds or the time runs out, and returns the
// predicate's last value: true means the condition was met, false a timeout.
bool CapturePipeline::WaitFor(const std::function<bool()>& done, int milliseconds) {
  std::unique_lock<PlainMutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
}

bool CapturePipeline::Start(const Plan& plan, std::string* error) {
  // A running pipeline is finished and freed before its state is reset below.
  Stop();
  std::string reason;
  if (!EnsureGstreamer(&reason)) {
    if (error) *error = reason;
    return false;
  }
  plan_ = plan;
  width_ = height_ = -1;
  // width_ and height_ stay -1 until a caps event reaches the tee; framesIn_ starts at 0 so that
  // OnTeeProbe can recognise the first picture.
  framesIn_ = framesToFile_ = 0;
  {
    // These are the values the streaming callbacks write and WaitFor reads, so they are reset
    // under the lock.
    PlainLock lock(mutex_);
    firstFrame_ = errorSeen_ = eosSeen_ = fileEosPassed_ = false;
    errorText_.clear();
    openParts_ = 0;
    // fileSegment_ stays a plain TIME segment until the file branch's first segment event replaces
    // it; an invalid lastFileEnd_ means no frame has reached the file yet.
    gst_segment_init(&fileSegment_, GST_FORMAT_TIME);
    lastFileEnd_ = GST_CLOCK_TIME_NONE;
    partEvents_.clear();
    anchored_ = false;
  }
  errorReported_ = false;
  // Build leaves pipeline_ set even when it fails, so Release frees the half-built pipeline along
  // with the elements already added to it.
  if (!Build(error)) {
    Release();
    return false;
  }
  BusHandle bus(gst_element_get_bus(pipeline_));
  // The sync handler runs on the thread that posts each message, before the message is queued, so
  // flags and part times are noted at once; the watch later hands the same messages to Handle.
  gst_bus_set_sync_handler(bus.get(), &CapturePipeline::OnSyncMessage, this, nullptr);
  busWatch_ = WatchBus(pipeline_, [this](GstMessage* message) { Handle(message); });

  // Example: when recording, firstFrame_ alone keeps the wait going until openParts_ reaches 1,
  // while errorSeen_ ends the wait at once.
  GstStateChangeReturn change = gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  // Running means pictures flow and, when recording, the first part is open.
  bool flowing =
      change != GST_STATE_CHANGE_FAILURE &&
      WaitFor([this]()
                  JEX_REQUIRES(mutex_) { return (firstFrame_ && (!plan_.record || openParts_ > 0)) || errorSeen_; },
              kStartTimeoutMs);
  // The reason is chosen in this order: the first error text, then a refused state change, then a
  // timeout.
  std::string failure;
  {
    PlainLock lock(mutex_);
    if (errorSeen_)
      failure = errorText_;
    else if (change == GST_STATE_CHANGE_FAILURE)
      failure = "the video pipeline refused to start";
    else if (!flowing)
      failure = "no picture came from the video input";
  }
  // Any failure stops and frees the pipeline, so a failed Start leaves nothing running.
  if (!failure.empty()) {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    Release();
    if (error) *error = failure;
    return false;
  }
  return true;
}

// Links source, videoconvert, videoscale, capsfilter and tee, then adds the branches. Every false
// return leaves pipeline_ set for the caller to release.
bool CapturePipeline::Build(std::string* error) {
  pipeline_ = gst_pipeline_new("capture");
  GstElement* source = Add(pipeline_, plan_.source.MakeSource());
  if (!source) {
    if (error) *error = "Cannot find capture device";
    return false;
  }
  GstElement* convert = Add(pipeline_, MakeElement("videoconvert"));
  GstElement* scale = Add(pipeline_, MakeElement("videoscale"));
  GstElement* filter = Add(pipeline_, MakeElement("capsfilter"));
  GstElement* tee = Add(pipeline_, MakeElement("tee"));
  if (!convert || !scale || !filter || !tee) {
    if (error) *error = "the GStreamer base plug-ins are missing (videoconvert, videoscale, tee)";
    return false;
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr);
  // Example: a plan of 640 by 480 gives BGR at 640x480; if either dimension is 0, the source
  // chooses the size.
  if (plan_.width > 0 && plan_.height > 0)
    gst_caps_set_simple(caps, "width", G_TYPE_INT, plan_.width, "height", G_TYPE_INT, plan_.height, nullptr);
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  if (!gst_element_link_many(source, convert, scale, filter, tee, nullptr)) {
    if (error) *error = "the video input cannot deliver pictures";
    return false;
  }
  // The probe on the tee's input sees each picture once, before the split, for the size, the frame
  // count and probe_.
  PadHandle teeSink(gst_element_get_static_pad(tee, "sink"));
  gst_pad_add_probe(teeSink.get(),
                    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                    &CapturePipeline::OnTeeProbe, this, nullptr);

  bool branches = false;
  if (plan_.display && display_) {
    GstElement* queue = Add(pipeline_, MakeElement("queue"));
    GstElement* sink = Add(pipeline_, MakeDisplaySink(&display_, false));
    if (!queue || !sink) {
      if (error) *error = "the video display cannot be made (videoconvert, appsink)";
      return false;
    }
    // Keep the newest picture: the display must never hold up the recording.
    g_object_set(queue, "leaky", 2, "max-size-buffers", 2u, "max-size-bytes", 0u, "max-size-time", guint64{0}, nullptr);
    gst_element_link_many(tee, queue, sink, nullptr);
    branches = true;
  }
  if (plan_.record) {
    // fileQueue_ is kept because, after a failure, Stop pushes EOS straight into its sink pad.
    fileQueue_ = Add(pipeline_, MakeElement("queue"));
    GstElement* splitter = Add(pipeline_, MakeElement("splitmuxsink"));
    // The muxer is not added to the bin; splitmuxsink receives it through a property. On failure,
    // its floating reference is sunk and dropped to free it.
    GstElement* muxer = MakeElement("avimux");
    if (!fileQueue_ || !splitter || !muxer) {
      if (muxer) gst_object_unref(gst_object_ref_sink(muxer));
      if (error) *error = "Cannot Render to AVI: the GStreamer AVI plug-ins are missing (avimux, splitmuxsink)";
      return false;
    }
    // Bounded only by time: up to four seconds of video can wait for the encoder or the disk
    // before the full queue holds up the tee.
    g_object_set(fileQueue_, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64{4} * GST_SECOND,
                 nullptr);
    // A new part starts once the current one holds partIntervalNs of video; each part's file name
    // comes from OnFormatLocation.
    g_object_set(splitter, "muxer", muxer, "max-size-time", static_cast<guint64>(plan_.partIntervalNs), nullptr);
    g_signal_connect(splitter, "format-location", G_CALLBACK(&CapturePipeline::OnFormatLocation), this);
    GstElement* last = fileQueue_;
    // The extra videoconvert lets the encoder negotiate a format other than BGR.
    if (!plan_.encoder.empty()) {
      GstElement* encoderConvert = Add(pipeline_, MakeElement("videoconvert"));
      GstElement* encoder = Add(pipeline_, MakeElement(plan_.encoder.c_str()));
      if (!encoderConvert || !encoder || !gst_element_link_many(fileQueue_, encoderConvert, encoder, nullptr)) {
        if (error) *error = "Cannot use compression filter " + plan_.encoder + ".";
        return false;
      }
      last = encoder;
    }
    // This probe sees what leaves the queue toward the file: segments, EOS and the end time of
    // each frame.
    PadHandle queueOut(gst_element_get_static_pad(fileQueue_, "src"));
    gst_pad_add_probe(queueOut.get(),
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &CapturePipeline::OnFileProbe, this, nullptr);
    GstPad* splitterIn = gst_element_request_pad_simple(splitter, "video");
    PadHandle lastOut(gst_element_get_static_pad(last, "src"));
    bool linked =
        gst_element_link(tee, fileQueue_) && splitterIn && gst_pad_link(lastOut.get(), splitterIn) == GST_PAD_LINK_OK;
    // Only this reference is dropped; the requested pad stays with the splitter.
    if (splitterIn) gst_object_unref(splitterIn);
    if (!linked) {
      if (error) *error = "Cannot Render to AVI";
      return false;
    }
    branches = true;
  }
  // With no branch, a fakesink with sync off takes the frames as fast as they come, so the tee
  // still flows and the first frame is still seen.
  if (!branches) {
    GstElement* sink = Add(pipeline_, MakeElement("fakesink"));
    if (sink) g_object_set(sink, "sync", FALSE, nullptr);
    if (!sink || !gst_element_link(tee, sink)) {
      if (error) *error = "the video pipeline cannot be completed";
      return false;
    }
  }
  return true;
}

// Removes the watch and the sync handler before dropping the last reference, so no callback
// reaches this object afterwards; a second call does nothing.
void CapturePipeline::Release() {
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  BusHandle bus(gst_element_get_bus(pipeline_));
  if (busWatch_) gst_bus_remove_watch(bus.get());
  busWatch_ = 0;
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  gst_object_unref(pipeline_);
  pipeline_ = nullptr;
  fileQueue_ = nullptr;
}

// Returns true when nothing runs or the recording finished cleanly. Without recording, no EOS is
// sent and the pipeline goes straight to NULL.
bool CapturePipeline::Stop(std::string* error) {
  if (!pipeline_) return true;
  bool finished = true;
  if (plan_.record) {
    bool failed;
    {
      PlainLock lock(mutex_);
      failed = errorSeen_;
    }
    if (!failed) {
      // EOS from the source drains every queued frame into the open part.
      gst_element_send_event(pipeline_, gst_event_new_eos());
      // Then the last part-closed message is awaited, which brings openParts_ to 0.
      finished = WaitFor([this]() JEX_REQUIRES(mutex_) { return eosSeen_ || errorSeen_; }, kStopTimeoutMs);
      WaitFor([this]() JEX_REQUIRES(mutex_) { return openParts_ == 0; }, kFailedStopTimeoutMs);
    } else {
      // Something upstream failed: finish the open part with what it holds.
      PadHandle in(gst_element_get_static_pad(fileQueue_, "sink"));
      // EOS enters at the file queue, bypassing the failed upstream elements.
      gst_pad_send_event(in.get(), gst_event_new_eos());
      WaitFor([this]() JEX_REQUIRES(mutex_) { return openParts_ == 0; }, kFailedStopTimeoutMs);
      finished = false;
    }
  }
  // Before the pipeline stops: a stopped pipeline drops what waits on its bus.
  ProcessMessages();
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  std::string reason;
  {
    PlainLock lock(mutex_);
    // Example: an error gives false with its text; a timed-out EOS without an error gives the "not
    // finished in time" reason.
    if (errorSeen_) {
      finished = false;
      reason = errorText_;
    } else if (!finished) {
      reason = "the video file was not finished in time";
    }
  }
  Release();
  if (!finished && error) *error = reason;
  return finished;
}

void CapturePipeline::ProcessMessages() {
  // Runs Handle synchronously on every message still queued on the bus.
  if (pipeline_) DrainBus(pipeline_, [this](GstMessage* message) { Handle(message); });
}

// On the main context: hands what the streaming threads noted to the listener,
// as the last thing done for the message.
void CapturePipeline::Handle(GstMessage* message) {
  // Only the first error reaches the listener; the text noted by the sync handler, which was the
  // first error seen, wins over this message's own text.
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    if (errorReported_) return;
    errorReported_ = true;
    std::string text;
    {
      PlainLock lock(mutex_);
      text = errorText_.empty() ? ErrorText(message) : errorText_;
    }
    if (listener_) listener_->OnCaptureError(text);
    return;
  }
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return;
  const GstStructure* s = gst_message_get_structure(message);
  bool opened = gst_structure_has_name(s, kPartOpened);
  if (!opened && !gst_structure_has_name(s, kPartClosed)) return;
  const gchar* location = gst_structure_get_string(s, "location");
  std::string path = location ? location : "";
  // The time set here is a placeholder: the entry queued by the sync handler with the same kind
  // and path supplies the real one, and an event with no such entry is dropped.
  PartEvent event{opened, path, cpHighTime()};
  bool found = false;
  {
    PlainLock lock(mutex_);
    for (auto it = partEvents_.begin(); it != partEvents_.end(); ++it) {
      if (it->opened == opened && it->path == path) {
        event = *it;
        partEvents_.erase(it);
        found = true;
        break;
      }
    }
  }
  if (!found || !listener_) return;
  if (opened) {
    partStarts_[path] = event.time;
    listener_->OnPartOpened(path, event.time);
  } else {
    // A close reports the start kept from its open; if no open was seen, the start equals the
    // close time.
    cpHighTime start = partStarts_.count(path) ? partStarts_[path] : event.time;
    partStarts_.erase(path);
    listener_->OnPartClosed(path, start, event.time);
  }
}

// GST_BUS_PASS lets every message also reach the bus queue, where Handle sees it.
GstBusSyncReply CapturePipeline::OnSyncMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<CapturePipeline*>(data);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      std::string text = ErrorText(message);
      PlainLock lock(self->mutex_);
      // Only the first error's text is kept.
      if (!self->errorSeen_) self->errorText_ = text;
      self->errorSeen_ = true;
      self->changed_.notify_all();
      break;
    }
    case GST_MESSAGE_EOS: {
      PlainLock lock(self->mutex_);
      self->eosSeen_ = true;
      self->changed_.notify_all();
      break;
    }
    case GST_MESSAGE_ELEMENT: {
      // Timed here, on the splitter's thread, as the part opens or closes.
      const GstStructure* s = gst_message_get_structure(message);
      bool opened = gst_structure_has_name(s, kPartOpened);
      if (!opened && !gst_structure_has_name(s, kPartClosed)) break;
      guint64 running = GST_CLOCK_TIME_NONE;
      gst_structure_get_uint64(s, "running-time", &running);
      const gchar* location = gst_structure_get_string(s, "location");
      PlainLock lock(self->mutex_);
      // The last part closes at the start of its last frame: count that frame.
      if (!opened && self->fileEosPassed_ && GST_CLOCK_TIME_IS_VALID(self->lastFileEnd_) &&
          (!GST_CLOCK_TIME_IS_VALID(running) || self->lastFileEnd_ > running))
        running = self->lastFileEnd_;
      // One anchor between running time and wall clock serves a part's close
      // and the next part's open, so that the two times agree exactly; it is
      // taken afresh at each close, so the wall clock is followed.
      if (!self->anchored_ || !opened) {
        cpHighTime wallNow;
        GstClockTime runningNow = 0;
        if (SampleWallClock(self->pipeline_, &wallNow, &runningNow)) {
          self->anchorWall_ = wallNow;
          self->anchorRunning_ = runningNow;
          self->anchored_ = true;
        }
      }
      cpHighTime wall = PreciseNow();
      if (self->anchored_ && GST_CLOCK_TIME_IS_VALID(running))
        wall = self->anchorWall_ + (static_cast<double>(running) - static_cast<double>(self->anchorRunning_)) / 1e9;
      self->partEvents_.push_back(PartEvent{opened, location ? location : "", wall});
      // Rises at each open and falls at each close; Start and Stop both wait on it.
      self->openParts_ += opened ? 1 : -1;
      self->changed_.notify_all();
      break;
    }
    default: break;
  }
  return GST_BUS_PASS;
}

// A caps event sets the size handed to probe_; each buffer is mapped read-only for probe_ and then
// counted.
GstPadProbeReturn CapturePipeline::OnTeeProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<CapturePipeline*>(data);
  if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
      GstCaps* caps = nullptr;
      gst_event_parse_caps(event, &caps);
      GstVideoInfo video;
      if (caps && gst_video_info_from_caps(&video, caps)) {
        self->width_ = GST_VIDEO_INFO_WIDTH(&video);
        self->height_ = GST_VIDEO_INFO_HEIGHT(&video);
      }
    }
    return GST_PAD_PROBE_OK;
  }
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer) return GST_PAD_PROBE_OK;
  if (self->probe_) {
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      self->probe_(map.data, map.size, self->width_.load(), self->height_.load());
      gst_buffer_unmap(buffer, &map);
    }
  }
  // fetch_add returns the old count, so only the first picture takes the lock and wakes the
  // waiters.
  if (self->framesIn_.fetch_add(1) == 0) {
    PlainLock lock(self->mutex_);
    self->firstFrame_ = true;
    self->changed_.notify_all();
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn CapturePipeline::OnFileProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<CapturePipeline*>(data);
  if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    PlainLock lock(self->mutex_);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
      const GstSegment* segment = nullptr;
      gst_event_parse_segment(event, &segment);
      if (segment) gst_segment_copy_into(segment, &self->fileSegment_);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
      self->fileEosPassed_ = true;
    }
    return GST_PAD_PROBE_OK;
  }
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer) return GST_PAD_PROBE_OK;
  self->framesToFile_.fetch_add(1);
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    GstClockTime end =
        GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
    PlainLock lock(self->mutex_);
    // The frame's end is converted with the file branch's segment, so it is comparable with the
    // running-time field splitmuxsink puts on its part messages.
    self->lastFileEnd_ = gst_segment_to_running_time(&self->fileSegment_, GST_FORMAT_TIME, end);
  }
  return GST_PAD_PROBE_OK;
}

gchar* CapturePipeline::OnFormatLocation(GstElement*, guint fragment, gpointer data) {
  auto* self = static_cast<CapturePipeline*>(data);
  // The fragment number comes from splitmuxsink; when no partPath is planned, an empty name is
  // returned. The string is duplicated because the signal's caller takes ownership of it.
  std::string path = self->plan_.partPath ? self->plan_.partPath(fragment) : std::string();
  return g_strdup(path.c_str());
}

}  // namespace jex::video
