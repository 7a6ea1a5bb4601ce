// The playback of a recording on one time line: one AVI file (seconds from
// its start), or the parts of a multi-part recording listed by its index
// (wall-clock time, gaps between parts included). It loads the part a time
// falls in, plays each part at its own rate so that its media time fills the
// part's wall-clock span, runs on into the next part at a part's end, and
// tells the current time.
//
// Threads: one thread, the one that runs the default GLib main context (the
// player's bus messages arrive there); the listener is called on it too.
#pragma once

#include <cstdint>
#include <string>

#include "core/util/cpHighTime.h"
#include "video/FrameGate.h"
#include "video/MultiPartIndexFile.h"
#include "video/VideoFrame.h"
#include "video/VideoPlayer.h"

namespace jex::video {

class VideoTimeline : private VideoPlayer::Listener {
 public:
  struct Listener {
    virtual ~Listener() = default;
    // What is shown: the file, the part's name, or "Load Failure".
    virtual void OnTimelineLabel(const std::string& /*label*/) {}
    // A recording or part that cannot be opened, said as it happens.
    virtual void OnTimelineProblem(const std::string& /*text*/) {}
    // The player failed; called from its message handler, so anything modal
    // waits until that has returned.
    virtual void OnTimelineError(const std::string& /*text*/) {}
    // A multi-part recording's index is open: it spans `seconds`.
    virtual void OnTimelineOpened(double /*seconds*/) {}
    // The file or part has loaded, gone to the time asked for, and plays
    // when playing.
    virtual void OnTimelineLoaded() {}
    // Played past the recording's end: paused, back at the start.
    virtual void OnTimelineEnded() {}
  };

  explicit VideoTimeline(Listener* listener = nullptr);
  VideoTimeline(const VideoTimeline&) = delete;
  VideoTimeline& operator=(const VideoTimeline&) = delete;

  // Set before the first Open.
  void SetDisplay(FrameReceiver receiver) { gate_.SetDisplay(std::move(receiver)); }

  // Opens one file or an ".avi.multi" index (`multiPart`) at its start,
  // playing once loaded when `playing`. False, after telling the listener,
  // when it cannot be opened.
  bool Open(const std::string& path, bool multiPart, bool playing);
  // Unloads; the times and the playing flag stay as they were.
  void Close();
  // With nothing open: ready for a recording of this kind, playing or
  // paused, with no seek waiting.
  void Reset(bool multiPart, bool playing);

  bool Play();  // a part still loading starts when it has loaded
  bool Pause();

  // The time held within the recording (the end of one file only once its
  // length is known).
  cpHighTime Clamp(const cpHighTime& time) const;
  // Moves to a time (wall clock for a multi-part recording, seconds for one
  // file); a time in a gap goes on to the next part's start. False, after
  // telling the listener, when the part cannot be loaded or the index is
  // found damaged (parts out of order).
  bool Seek(const cpHighTime& time);

  // While a part loads, the time it will start at.
  cpHighTime CurrentTime() const;
  // Milliseconds from the recording's start.
  int64_t Position() const;

  cpHighTime GetRecordingStart() const { return recordingStart_; }
  cpHighTime GetRecordingEnd() const { return recordingEnd_; }
  bool IsMultiPart() const { return multiPart_; }
  bool IsPlaying() const { return playing_; }
  bool IsPartLoaded() const { return partLoaded_; }
  int GetCurrentPart() const { return partIndex_; }
  // Media duration over the part's wall-clock span.
  double GetRate() const { return rate_; }

 private:
  bool OpenIndex(const std::string& path);
  bool OpenFile(const std::string& path);
  bool LoadPart(int part);
  // Loads into the player with the gate closed; opens it again on failure.
  bool LoadMedia(const std::string& path, std::string* error);
  void Label(const std::string& label);
  void Problem(const std::string& text);

  // VideoPlayer::Listener.
  void OnMediaLoaded() override;
  void OnMediaFinished() override;
  void OnMediaError(const std::string& text) override;

  Listener* listener_;
  // Keeps a loading part's first picture back: the seek that follows shows
  // the one asked for. Outlives the player, whose threads call it.
  FrameGate gate_;
  VideoPlayer player_;
  MultiPartIndexFile index_;
  bool multiPart_ = false;

  cpHighTime recordingStart_;
  cpHighTime recordingEnd_;
  unsigned nextPart_ = 0;  // the part played after the current one ends
  int partIndex_ = -1;
  bool partLoaded_ = false;
  cpHighTime partStart_;
  cpHighTime partEnd_;
  double rate_ = 1.0;
  bool playing_ = false;
  int64_t pendingSeekMs_ = 0;
};

}  // namespace jex::video
