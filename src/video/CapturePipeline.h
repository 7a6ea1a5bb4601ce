// The camera pipeline: a video input converted to packed BGR at the chosen
// size, every frame shown to a probe (the frame filters), and split into a
// display branch and, while recording, a branch that writes AVI files:
//
//   source ! videoconvert ! videoscale ! BGR WxH ! tee
//     tee. ! queue (leaky) ! display sink
//     tee. ! queue ! [videoconvert ! encoder] ! splitmuxsink (avimux)
//
// A multi-part recording is split by the pipeline itself at the part
// interval of stream time, so no frame is lost between parts; each part's
// start and end are the wall-clock times of its first frame and of the end of
// its last frame.
//
// Threads: the probe and the display receiver run on GStreamer's streaming
// threads. Bus messages are handled on the thread that runs the default GLib
// main context (the GUI thread of the application), and the listener is
// called there; it must not stop or destroy the pipeline from inside a call
// (defer that). Start and Stop wait for the streaming threads, never for the
// main context.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/util/PlainMutex.h"
#include "core/util/cpHighTime.h"
#include "video/VideoDevices.h"
#include "video/VideoFrame.h"

namespace jex::video {

class CapturePipeline {
 public:
  struct Listener {
    virtual ~Listener() = default;
    virtual void OnPartOpened(const std::string& /*path*/, const cpHighTime& /*start*/) {}
    virtual void OnPartClosed(const std::string& /*path*/, const cpHighTime& /*start*/, const cpHighTime& /*end*/) {}
    // The pipeline failed while running (camera lost, disk full, ...). The
    // owner stops it; closed parts stay as they are.
    virtual void OnCaptureError(const std::string& /*text*/) {}
  };

  struct Plan {
    VideoInput source;
    int width = -1;  // -1 x -1: the source's own size
    int height = -1;
    std::string encoder;  // element factory; empty: uncompressed BGR
    bool record = false;
    // The file of part n (a single recording has only part 0).
    std::function<std::string(unsigned)> partPath;
    uint64_t partIntervalNs = 0;  // 0: one file
    bool display = true;
  };

  struct Stats {
    uint64_t framesIn = 0;      // frames that reached the tee
    uint64_t framesToFile = 0;  // frames handed to the file branch
  };

  // Called for every frame on the streaming thread: packed BGR when the row
  // needs no padding; data, length, width, height.
  using FrameProbe = std::function<void(const uint8_t*, size_t, int, int)>;

  explicit CapturePipeline(Listener* listener = nullptr);
  ~CapturePipeline();
  CapturePipeline(const CapturePipeline&) = delete;
  CapturePipeline& operator=(const CapturePipeline&) = delete;

  // Set before Start; they stay for later starts.
  void SetFrameProbe(FrameProbe probe) { probe_ = std::move(probe); }
  void SetDisplay(FrameReceiver receiver) { display_ = std::move(receiver); }

  // Builds and starts the pipeline and waits until the first frame has
  // passed (or the start time-out). False, with the reason, when anything
  // fails; nothing is left running then. Any running pipeline is stopped first.
  bool Start(const Plan& plan, std::string* error);
  // Ends the recording: the file branch is drained and every part finished
  // (the listener hears of each), then the pipeline is released. False when
  // the file could not be finished cleanly.
  bool Stop(std::string* error = nullptr);
  bool IsRunning() const { return pipeline_ != nullptr; }
  bool IsRecording() const { return pipeline_ != nullptr && plan_.record; }

  // The frame size negotiated with the source (-1 before the first frame).
  int GetWidth() const { return width_.load(); }
  int GetHeight() const { return height_.load(); }
  Stats GetStats() const { return Stats{framesIn_.load(), framesToFile_.load()}; }

  // Handles every message waiting on the bus now, for callers that do not
  // run the default main context.
  void ProcessMessages();

 private:
  struct PartEvent {
    bool opened;
    std::string path;
    cpHighTime time;
  };

  bool Build(std::string* error);
  void Release();
  bool WaitFor(const std::function<bool()>& done, int milliseconds);
  void Handle(GstMessage* message);

  static GstBusSyncReply OnSyncMessage(GstBus* bus, GstMessage* message, gpointer self);
  static GstPadProbeReturn OnTeeProbe(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn OnFileProbe(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static gchar* OnFormatLocation(GstElement* splitter, guint fragment, gpointer self);

  Listener* listener_;
  FrameProbe probe_;
  FrameReceiver display_;
  Plan plan_;

  // Owned by the GUI thread; the streaming threads only read them while the
  // pipeline runs (Start sets them before, Release clears them after).
  GstElement* pipeline_ = nullptr;
  GstElement* fileQueue_ = nullptr;
  guint busWatch_ = 0;

  std::atomic<int> width_{-1};
  std::atomic<int> height_{-1};
  std::atomic<uint64_t> framesIn_{0};
  std::atomic<uint64_t> framesToFile_{0};

  PlainMutex mutex_;                     // shared with the streaming threads
  std::condition_variable_any changed_;  // signalled under mutex_
  bool firstFrame_ JEX_GUARDED_BY(mutex_) = false;
  bool errorSeen_ JEX_GUARDED_BY(mutex_) = false;
  std::string errorText_ JEX_GUARDED_BY(mutex_);
  bool eosSeen_ JEX_GUARDED_BY(mutex_) = false;
  bool fileEosPassed_ JEX_GUARDED_BY(mutex_) = false;
  int openParts_ JEX_GUARDED_BY(mutex_) = 0;
  GstSegment fileSegment_ JEX_GUARDED_BY(mutex_){};
  // Running time after the last frame handed to the file branch.
  GstClockTime lastFileEnd_ JEX_GUARDED_BY(mutex_) = GST_CLOCK_TIME_NONE;
  std::deque<PartEvent> partEvents_ JEX_GUARDED_BY(mutex_);
  // anchorWall_ is the wall-clock time of running time anchorRunning_.
  bool anchored_ JEX_GUARDED_BY(mutex_) = false;
  cpHighTime anchorWall_ JEX_GUARDED_BY(mutex_);
  GstClockTime anchorRunning_ JEX_GUARDED_BY(mutex_) = 0;
  bool errorReported_ = false;                    // main context only
  std::map<std::string, cpHighTime> partStarts_;  // main context only
};

}  // namespace jex::video
