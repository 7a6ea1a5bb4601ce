// The one video window: the live camera picture (preview), its recording into
// one AVI file or into timed parts with an index (capture), and the playback
// of a recording with a seek bar across all of its parts (play).
//
// A recording is never replaced without asking. The index of a multi-part
// recording gets one record per part as the part closes; an index that cannot
// be written is reported and the parts are still recorded. A capture that
// fails keeps the parts written so far and says why it stopped.
//
// Playback's time line (parts, gaps, rates) is a VideoTimeline; this window
// shows it and drives it from the buttons and the seek bar.
//
// Everything runs on the GUI thread: calls, buttons, seek bar, timers, and
// the player's events; pictures arrive through CallAfter.
#pragma once

#include <cstdint>
#include <wx/panel.h>
#include <wx/timer.h>

#include "video/CapturePipeline.h"
#include "video/MultiPartIndexFile.h"
#include "video/VideoCaptureSettings.h"
#include "video/VideoTimeline.h"

class wxBitmapButton;
class wxDoubleScrollbar;
class wxGStreamerVideoCaptureCtrl;
class wxScrollEvent;
class wxStaticBoxSizer;
class wxWindowShade;
class VideoFrameView;

class wxVideoPreviewCapturePlayCtrl : public wxPanel,
                                      private jex::video::CapturePipeline::Listener,
                                      private jex::video::VideoTimeline::Listener {
 public:
  enum Mode : uint8_t { kIdle = 0, kPreview = 1, kCapture = 2, kPlay = 3 };
  enum ButtonId { kRecordId = 5, kPauseId = 6, kStopId = 7, kPlayId = 8, kStepForwardId = 9, kStepBackId = 10 };
  enum TimerId { kPositionTimerId = 4 };
  static constexpr int kMediaId = 0;
  static constexpr int kStepMilliseconds = 50;
  static constexpr int kPositionMilliseconds = 50;
  // Change-notice codes.
  static constexpr int kNoticePlay = 3;
  static constexpr int kNoticePause = 1;

  wxVideoPreviewCapturePlayCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                const wxString& name = "VideoCapturePlaybackControl");
  ~wxVideoPreviewCapturePlayCtrl() override;

  // Takes new settings; a running preview or capture starts again with them,
  // playback comes back paused with nothing loaded.
  void SetSettings(const VideoCaptureSettings& settings);
  const VideoCaptureSettings& GetSettings() const { return settings_; }

  bool StartPreview();
  // Records to the settings' file, one file or timed parts with an index.
  bool StartCapture();
  // The last StartCapture started nothing and nothing failed: an earlier
  // recording was kept (the user's No, or an ended box), or the program's
  // end ended the box that told of the index before any part began.
  bool WasStartDeclined() const { return startDeclined_; }
  // Ends preview, capture (finishing the recording) or playback.
  void Stop();

  // Opens a recording (one ".avi" or an ".avi.multi" index) for playback,
  // paused at its start unless `playing`.
  bool OpenPlayback(const wxString& path, bool playing);
  bool Play();
  bool Pause();
  // Moves playback to a recording time (wall clock for a multi-part
  // recording, seconds from the start for one file).
  bool Seek(const cpHighTime& time);
  bool SeekBy(int milliseconds);
  // Milliseconds from the recording's start; -1 outside playback.
  int64_t GetPlaybackPosition();
  // The played recording's start: the capture's start (wall clock) for a
  // multi-part recording, whose index holds it; 0 for one file, which
  // knows no wall-clock time.
  cpHighTime GetRecordingStart() const { return timeline_.GetRecordingStart(); }
  bool IsMultiPartPlayback() const { return mode_ == kPlay && IsMultiPart(); }

  void ShowPlayButton(bool show);
  void ShowPauseButton(bool show);
  void ShowStepButtons(bool show);
  void ShowStopButton(bool show);
  void ShowRecordButton(bool show);
  void RefreshButtons();

  // The camera size nearest to width x height; a running preview restarts at
  // it. Nothing starts otherwise.
  wxSize SetResolution(int width, int height);

  Mode GetMode() const { return mode_; }
  bool IsPlaying() const { return timeline_.IsPlaying(); }
  int GetCurrentPart() const { return timeline_.GetCurrentPart(); }
  double GetPlaybackRate() const { return timeline_.GetRate(); }
  wxGStreamerVideoCaptureCtrl* GetCaptureCtrl() const { return capture_; }
  VideoFrameView* GetPlayerViewForTesting() const { return playerView_; }
  wxDoubleScrollbar* GetSeekBarForTesting() const { return seekBar_; }
  wxWindowShade* GetPreviewShadeForTesting() const { return shade_; }
  wxString GetMediaLabelForTesting() const;
  bool IsPartLoaded() const { return timeline_.IsPartLoaded(); }

 private:
  bool LoadPlayback(bool playing);
  cpHighTime CurrentTime();
  bool IsMultiPart() const { return settings_.multipleFiles; }
  void SetMediaLabel(const wxString& text);
  void ShowMedia(bool show);
  void FitCaptureWindow();
  void FinishIndex();
  void StartPositionTimer();
  void Notify(int code);
  void Report(const wxString& text);

  void OnPositionTimer(wxTimerEvent& event);
  void OnSeekLine(wxScrollEvent& event);
  void OnSeekJump(wxScrollEvent& event);

  // CapturePipeline::Listener: the parts of a multi-part capture.
  void OnPartOpened(const std::string& path, const cpHighTime& start) override;
  void OnPartClosed(const std::string& path, const cpHighTime& start, const cpHighTime& end) override;
  void OnCaptureError(const std::string& text) override;
  // VideoTimeline::Listener.
  void OnTimelineLabel(const std::string& label) override;
  void OnTimelineProblem(const std::string& text) override;
  void OnTimelineError(const std::string& text) override;
  void OnTimelineOpened(double seconds) override;
  void OnTimelineLoaded() override;
  void OnTimelineEnded() override;

  Mode mode_ = kIdle;
  VideoCaptureSettings settings_;
  wxString baseName_;  // the settings' file name without its ending

  wxGStreamerVideoCaptureCtrl* capture_;
  jex::video::VideoTimeline timeline_;
  VideoFrameView* playerView_;
  wxStaticBoxSizer* mediaBox_;
  wxWindowShade* shade_;
  wxDoubleScrollbar* seekBar_;

  // Multi-part capture.
  MultiPartIndexFile index_;
  bool indexFailed_ = false;  // reported once per capture
  bool startDeclined_ = false;  // see WasStartDeclined

  wxTimer positionTimer_;

  wxBitmapButton* stop_;
  wxBitmapButton* record_;
  wxBitmapButton* pause_;
  wxBitmapButton* play_;
  wxBitmapButton* stepBack_;
  wxBitmapButton* stepForward_;
  bool showStop_ = true, showRecord_ = true, showPause_ = true, showPlay_ = true, showSteps_ = true,
       showSeekBar_ = true;
};
