// Plays one video file (an AVI part or a single recording) through GStreamer,
// with seeking and a playback rate, handing each picture to a display
// receiver. Stands where a media control would: load, play, pause, stop, seek,
// position and length in milliseconds, and "loaded" and "finished" events.
//
// Threads: frames reach the receiver on GStreamer's streaming thread at their
// presentation time. Bus messages, and with them the listener's calls, are
// handled on the thread that runs the default GLib main context (the GUI
// thread); the listener must not destroy the player from inside a call.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <string>

#include "video/VideoFrame.h"

namespace jex::video {

class VideoPlayer {
 public:
  struct Listener {
    virtual ~Listener() = default;
    // The file has loaded: its first picture is ready and Length is known.
    virtual void OnMediaLoaded() {}
    virtual void OnMediaFinished() {}
    virtual void OnMediaError(const std::string& /*text*/) {}
  };

  explicit VideoPlayer(Listener* listener = nullptr);
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Set before the first Load.
  void SetDisplay(FrameReceiver receiver) { display_ = std::move(receiver); }

  // Starts loading a file, paused; OnMediaLoaded follows. False when the file
  // cannot be read or the pipeline cannot be made; an empty path unloads.
  bool Load(const std::string& path, std::string* error = nullptr);
  void Unload();
  bool IsLoaded() const { return loaded_; }
  const std::string& GetPath() const { return path_; }

  bool Play();
  bool Pause();
  bool Stop();  // paused at the start
  bool IsPlaying() const { return playing_; }

  // Moves to `milliseconds` of media time; with a rate, plays at that rate
  // from there (media time advances rate times as fast as the clock).
  bool Seek(int64_t milliseconds);
  bool Seek(int64_t milliseconds, double rate);
  bool SetPlaybackRate(double rate);
  double GetPlaybackRate() const { return rate_; }

  // Media position and length in milliseconds; -1 when unknown. While a seek
  // completes, the position it goes to.
  int64_t Tell() const;
  int64_t Length() const;

  // Handles every message waiting on the bus now (for callers without a main loop).
  void ProcessMessages();

 private:
  bool Build(std::string* error);
  // A file is loaded or loading, and has not failed.
  bool HasMedia() const { return loaded_ || loading_; }
  void Handle(GstMessage* message);

  Listener* listener_;
  FrameReceiver display_;
  GstElement* playbin_ = nullptr;  // built once, GUI thread only
  guint busWatch_ = 0;
  std::string path_;
  bool loading_ = false;
  bool loaded_ = false;
  bool playing_ = false;
  bool seeking_ = false;  // a flushing seek has not completed yet
  int64_t seekTargetMs_ = 0;
  double rate_ = 1.0;
};

// What the GStreamer discoverer finds in a video file.
struct VideoFileInfo {
  bool ok = false;
  int width = 0;
  int height = 0;
  int64_t durationMs = -1;
  std::string error;
};
VideoFileInfo DiscoverVideoFile(const std::string& path, int timeoutMs = 5000);

}  // namespace jex::video
