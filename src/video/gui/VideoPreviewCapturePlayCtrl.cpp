/*
 * A panel that is idle, previews a camera, records it, or plays a recording back, as mode_ says.
 * Preview and capture run in the GStreamer capture control inside the window shade; playback runs
 * through timeline_, whose frames go to playerView_ in the media box, and ShowMedia shows one of
 * the two. Each start first calls Stop, which ends what the current mode runs and returns to
 * kIdle, and RefreshButtons then shows only the buttons that mode offers. A multipart capture
 * writes an index of its parts: part-closed callbacks from the capture control append to it, and
 * FinishIndex closes it. Messages raised inside pipeline or timeline callbacks are shown later
 * through CallAfter.
 */
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

#include <functional>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "core/util/Utf8String.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetEvents.h"
#include "core/widgets/WindowShade.h"
#include "platform/modal/ModalSeam.h"
#include "plot/widgets/DoubleScrollbar.h"
#include "video/VideoFileNames.h"
#include "video/gui/GStreamerVideoCaptureCtrl.h"
#include "video/gui/VideoFrameView.h"

namespace {

constexpr int kPictureSize = 16;
const wxSize kVideoSize(320, 240);

enum class Picture { kStop, kRecord, kPause, kPlay, kStepBack, kStepForward };

// The 16 x 16 button pictures, drawn on a transparent ground.
wxBitmap ButtonPicture(Picture picture) {
  // Pixels left in this colour become transparent through the mask set below.
  const wxColour mask(255, 0, 255);
  wxBitmap bitmap(kPictureSize, kPictureSize, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(mask));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    // With right true, the triangle points right, with its flat side at x = left: triangle(4, 8,
    // true) has corners (4, 3), (4, 12) and (12, 8). With right false it is mirrored.
    auto triangle = [&dc](int left, int width, bool right) {
      wxPoint points[3] = {right ? wxPoint(left, 3) : wxPoint(left + width, 3),
                           right ? wxPoint(left, 12) : wxPoint(left + width, 12),
                           right ? wxPoint(left + width, 8) : wxPoint(left, 8)};
      dc.DrawPolygon(3, points);
    };
    switch (picture) {
      case Picture::kStop: dc.DrawRectangle(3, 3, 10, 10); break;
      case Picture::kRecord:
        dc.SetPen(wxPen(wxColour(160, 0, 0)));
        dc.SetBrush(wxBrush(wxColour(220, 0, 0)));
        dc.DrawCircle(8, 8, 6);
        break;
      case Picture::kPause:
        dc.DrawRectangle(3, 3, 4, 10);
        dc.DrawRectangle(9, 3, 4, 10);
        break;
      case Picture::kPlay: triangle(4, 8, true); break;
      case Picture::kStepBack:
        triangle(1, 6, false);
        triangle(8, 6, false);
        break;
      case Picture::kStepForward:
        triangle(2, 6, true);
        triangle(9, 6, true);
        break;
    }
  }
  bitmap.SetMask(new wxMask(bitmap, mask));
  return bitmap;
}

}  // namespace

wxVideoPreviewCapturePlayCtrl::wxVideoPreviewCapturePlayCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                             const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), timeline_(this), positionTimer_(this, kPositionTimerId) {
  auto* main = new wxBoxSizer(wxVERTICAL);

  mediaBox_ = new wxStaticBoxSizer(wxVERTICAL, this, "Media 1");
  playerView_ = new VideoFrameView(mediaBox_->GetStaticBox(), kMediaId, kVideoSize, "mediaCtrl");
  playerView_->SetMinSize(kVideoSize);
  mediaBox_->Add(playerView_, 1, wxEXPAND | wxALL, 0);
  main->Add(mediaBox_, 1, wxEXPAND | wxALL, 0);
  // Frames decoded by the timeline reach the player view through the view's thread-safe receiver.
  timeline_.SetDisplay(playerView_->GetReceiver());

  shade_ = new wxWindowShade(this, "Preview");
  auto* inner = new wxPanel(shade_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  capture_ = new wxGStreamerVideoCaptureCtrl(inner, "Video Capture Control", kVideoSize);
  capture_->SetMinSize(kVideoSize);
  capture_->SetMaxSize(kVideoSize);
  // This control receives the capture control's part-opened, part-closed and error callbacks.
  capture_->SetCaptureListener(this);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddStretchSpacer();
  column->Add(capture_, 0, wxALIGN_CENTER_HORIZONTAL);
  column->AddStretchSpacer();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  row->Add(column, 0, wxEXPAND);
  row->AddStretchSpacer();
  inner->SetSizer(row);
  shade_->SetPanel(inner);
  // The picture stays centred however large the shade grows.
  if (wxSizerItem* item = shade_->GetContentSizer()->GetItem(inner)) {
    item->SetProportion(1);
    item->SetFlag(wxEXPAND);
  }
  main->Add(shade_, 1, wxEXPAND);

  seekBar_ = new wxDoubleScrollbar(this, "doublescrollBar");
  // The bar's values are seconds from the recording's start, as OnSeekJump and OnPositionTimer use
  // them.
  seekBar_->SetStep(0.033);
  seekBar_->SetPageSize(1.0);
  main->Add(seekBar_, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  // Line steps move by kStepMilliseconds; page steps and dragging jump to the bar's new value.
  for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN})
    seekBar_->Bind(type, &wxVideoPreviewCapturePlayCtrl::OnSeekLine, this);
  for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK})
    seekBar_->Bind(type, &wxVideoPreviewCapturePlayCtrl::OnSeekJump, this);
  Bind(wxEVT_TIMER, &wxVideoPreviewCapturePlayCtrl::OnPositionTimer, this, kPositionTimerId);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto addButton = [&](int buttonId, Picture picture, const wxString& tip, std::function<void()> action) {
    auto* button = new wxBitmapButton(this, buttonId, ButtonPicture(picture), wxDefaultPosition, wxDefaultSize,
                                      wxBU_AUTODRAW, wxDefaultValidator, "button");
    button->SetToolTip(tip);
    jex::widgets::BindFrom(this, wxEVT_BUTTON, button, [action](wxCommandEvent&) { action(); });
    buttons->Add(button, 0, wxALL, 1);
    return button;
  };
  // A button does only what its mode offers.
  stop_ = addButton(kStopId, Picture::kStop, "Stop", [this] { Stop(); });
  record_ = addButton(kRecordId, Picture::kRecord, "Record", [this] {
    // Record works only from preview, and pause during a capture ends the recording and goes back
    // to preview.
    if (mode_ == kPreview) StartCapture();
  });
  pause_ = addButton(kPauseId, Picture::kPause, "Pause", [this] {
    if (mode_ == kCapture) {
      StartPreview();
    } else if (mode_ == kPlay) {
      Pause();
    }
  });
  play_ = addButton(kPlayId, Picture::kPlay, "Play", [this] {
    if (mode_ == kPlay) Play();
  });
  stepBack_ = addButton(kStepBackId, Picture::kStepBack, "Step back", [this] {
    if (mode_ == kPlay) SeekBy(-kStepMilliseconds);
  });
  stepForward_ = addButton(kStepForwardId, Picture::kStepForward, "Step forward", [this] {
    if (mode_ == kPlay) SeekBy(kStepMilliseconds);
  });
  main->Add(buttons, 0, wxALL, 1);
  SetSizer(main);

  // The control starts with the capture shade shown and the media box hidden.
  main->Show(mediaBox_, false);
  RefreshButtons();
}

wxVideoPreviewCapturePlayCtrl::~wxVideoPreviewCapturePlayCtrl() {
  // Stopping first ends a capture or playback, and closes a multipart index, while the members are
  // still alive.
  Stop();
  positionTimer_.Stop();
}

void wxVideoPreviewCapturePlayCtrl::Report(const wxString& text) {
  jex::modal::MessageBox(text, "Message", wxOK | wxCENTRE, this);
}

void wxVideoPreviewCapturePlayCtrl::Notify(int code) {
  jex::widgets::PostChange(this, wxEVT_COMMAND_VALUE_CHANGED, code);
}

void wxVideoPreviewCapturePlayCtrl::SetMediaLabel(const wxString& text) { mediaBox_->GetStaticBox()->SetLabel(text); }

wxString wxVideoPreviewCapturePlayCtrl::GetMediaLabelForTesting() const {
  return mediaBox_->GetStaticBox()->GetLabel();
}

// Playback shows the media box, and preview or capture shows the shade; the two are never shown
// together.
void wxVideoPreviewCapturePlayCtrl::ShowMedia(bool show) {
  GetSizer()->Show(mediaBox_, show);
  GetSizer()->Show(shade_, !show);
  Layout();
}

// Stops whatever runs, stores the settings, then returns to the same mode. Preview and capture
// restart with the new settings; playback returns to kPlay with the timeline reset and the media
// box shown, without opening a file.
void wxVideoPreviewCapturePlayCtrl::SetSettings(const VideoCaptureSettings& settings) {
  Mode running = mode_;
  if (running != kIdle) Stop();
  settings_ = settings;
  baseName_ = jex::utf8::ToWx(jex::video::RecordingBaseName(settings_.fileName));
  switch (running) {
    case kPreview: StartPreview(); break;
    case kCapture: StartCapture(); break;
    case kPlay:
      mode_ = kPlay;
      timeline_.Reset(IsMultiPart(), false);
      ShowMedia(true);
      RefreshButtons();
      break;
    case kIdle: break;
  }
}

bool wxVideoPreviewCapturePlayCtrl::StartPreview() {
  // Already previewing: the mode, view and buttons stay as they are, and only the capture control
  // gets the settings and restarts.
  if (mode_ != kPreview) {
    Stop();
    mode_ = kPreview;
    ShowMedia(false);
    shade_->SetTitle("Preview");
    RefreshButtons();
  }
  capture_->SetSettings(settings_);
  bool started = capture_->StartPreview();
  FitCaptureWindow();
  return started;
}

// The capture window takes the camera's picture size: lay the shade out anew.
void wxVideoPreviewCapturePlayCtrl::FitCaptureWindow() { RelayoutAncestors(capture_->GetParent()); }

bool wxVideoPreviewCapturePlayCtrl::StartCapture() {
  if (mode_ != kCapture) {
    Stop();
    mode_ = kCapture;
    RefreshButtons();
    ShowMedia(false);
  }
  // Cleared for each attempt; it is set only when the user declines or the start is refused.
  startDeclined_ = false;
  baseName_ = jex::utf8::ToWx(jex::video::RecordingBaseName(settings_.fileName));
  capture_->SetSettings(settings_);
  bool started;
  // There are three paths: a single file, a multipart recording with no source (which fails at
  // once), and a multipart recording.
  if (!IsMultiPart()) {
    shade_->SetTitle("Capturing " + jex::utf8::ToWx(settings_.fileName));
    started = capture_->StartCapture(jex::utf8::ToWx(settings_.fileName));
    startDeclined_ = !started && capture_->WasCaptureDeclined();
  } else if (settings_.sourceIndex < 0) {
    started = false;
  } else {
    // An earlier recording of this name is replaced only when the user agrees.
    std::vector<std::string> existing = jex::video::ExistingRecordingFiles(settings_.fileName, true);
    std::string problem;
    // When the targets fail the check, the problem is shown and the control stops before anything
    // is removed.
    if (!jex::video::CheckRecordingTargets(existing, &problem)) {
      Report(jex::utf8::ToWx(problem));
      Stop();
      return false;
    }
    if (!existing.empty()) {
      wxString question =
          wxString::Format("Video recording %s.avi.multi exists (%zu files).  Overwrite?", baseName_, existing.size());
      // Declining to overwrite stops the control and marks the start as declined.
      if (!jex::modal::AskBeforeLoss(question, "File Exists", wxICON_QUESTION, this)) {
        startDeclined_ = true;
        Stop();
        return false;
      }
      if (!jex::video::RemoveFiles(existing, &problem)) {
        Report(jex::utf8::ToWx(problem));
        Stop();
        return false;
      }
    }
    indexFailed_ = false;
    // The index is named after the base name with ".avi.multi". If it cannot be created, recording
    // still goes on without it, unless the program is ending.
    if (!index_.Create(jex::utf8::FromWx(baseName_ + ".avi.multi"))) {
      indexFailed_ = true;
      Report(jex::utf8::ToWx(index_.GetLastError()) + "\nThe video is recorded without its index.");
      // The program ends: no part begins that would stay without its index.
      if (jex::modal::IsEndingModalDialogs()) {
        startDeclined_ = true;
        Stop();
        return false;
      }
    }
    wxFileName base(baseName_);
    // A base name with no folder records into the working directory.
    wxString folder = base.GetPath().empty() ? wxGetCwd() : base.GetPath();
    // The first part's full path is the folder plus part 0 of the base name; the title shows it
    // until OnPartOpened reports the next one.
    settings_.fileName = jex::utf8::FromWx(folder + wxFileName::GetPathSeparator()) +
                         jex::video::PartFileName(jex::utf8::FromWx(base.GetFullName()), 0);
    shade_->SetTitle("Capturing " + jex::utf8::ToWx(settings_.fileName));
    capture_->SetSettings(settings_);
    started = capture_->StartPartedCapture(folder, base.GetFullName(), settings_.partInterval);
    // A failed start closes the new index and points fileName back at the .avi.multi name.
    if (!started) FinishIndex();
  }
  if (!started) {
    // mode_ is set to idle here directly; Stop is not called, and the buttons follow.
    mode_ = kIdle;
    RefreshButtons();
  }
  FitCaptureWindow();
  return started;
}

void wxVideoPreviewCapturePlayCtrl::OnPartOpened(const std::string& path, const cpHighTime&) {
  // Only a multipart recording follows its parts: fileName and the title always name the part
  // being written.
  if (!IsMultiPart()) return;
  settings_.fileName = path;
  shade_->SetTitle("Capturing " + jex::utf8::ToWx(path));
}

void wxVideoPreviewCapturePlayCtrl::OnPartClosed(const std::string& path, const cpHighTime& start,
                                                 const cpHighTime& end) {
  if (!IsMultiPart()) return;
  if (!index_.IsOpen()) return;
  // The index stores only the part's file name, without its folder, together with its start and
  // end times.
  if (!index_.AppendPart(jex::utf8::FromWx(wxFileName(jex::utf8::ToWx(path)).GetFullName()), start, end) &&
      !indexFailed_) {
    indexFailed_ = true;
    wxString reason = jex::utf8::ToWx(index_.GetLastError());
    index_.Close();
    CallAfter([this, reason] { Report(reason + "\nThe video goes on being recorded without its index."); });
  }
}

void wxVideoPreviewCapturePlayCtrl::OnCaptureError(const std::string& text) {
  // Out of the pipeline's message handler before stopping it.
  wxString reason = wxString::FromUTF8(text);
  CallAfter([this, reason] {
    // A capture that has already stopped by the time this runs is neither stopped nor reported
    // again.
    if (mode_ != kCapture) return;
    Stop();
    Report("Video capture stopped: " + reason + "\nThe video recorded so far is kept.");
  });
}

void wxVideoPreviewCapturePlayCtrl::FinishIndex() {
  index_.Close();
  // After a multipart capture, fileName names the whole recording again (base + ".avi.multi")
  // instead of its last part.
  settings_.fileName = jex::utf8::FromWx(baseName_ + ".avi.multi");
}

void wxVideoPreviewCapturePlayCtrl::Stop() {
  switch (mode_) {
    case kPreview:
    case kCapture:
      // The last part closes (and reaches the index) while the capture stops.
      capture_->StopCapture();
      if (IsMultiPart() && mode_ == kCapture) FinishIndex();
      break;
    // Playback stops the position timer, closes the timeline and clears the picture, so the idle
    // view shows no stale frame.
    case kPlay:
      positionTimer_.Stop();
      timeline_.Close();
      playerView_->ClearPicture();
      break;
    case kIdle: break;
  }
  mode_ = kIdle;
  RefreshButtons();
}

bool wxVideoPreviewCapturePlayCtrl::OpenPlayback(const wxString& path, bool playing) {
  VideoCaptureSettings settings;
  settings.fileName = jex::utf8::FromWx(path);
  // Whether playback is multipart is decided only by the name's ending.
  settings.multipleFiles = jex::video::IsMultiPartName(jex::utf8::FromWx(path));
  SetSettings(settings);
  return LoadPlayback(playing);
}

bool wxVideoPreviewCapturePlayCtrl::LoadPlayback(bool playing) {
  // Opening a file always starts from idle. mode_ stays kPlay even when Open fails; the result is
  // returned to the caller.
  Stop();
  mode_ = kPlay;
  ShowMedia(true);
  timeline_.Reset(IsMultiPart(), playing);
  RefreshButtons();
  // A single file starts its bar at 0 now; OnTimelineOpened and OnTimelineLoaded set the range
  // when the timeline reports them.
  if (!IsMultiPart()) seekBar_->SetValue(0.0);
  return timeline_.Open(settings_.fileName, IsMultiPart(), playing);
}

void wxVideoPreviewCapturePlayCtrl::OnTimelineLabel(const std::string& label) {
  SetMediaLabel(wxString::FromUTF8(label));
}

void wxVideoPreviewCapturePlayCtrl::OnTimelineProblem(const std::string& text) {
  // Told once the caller has returned: a part that fails to load at the end
  // of the one before is found in the player's bus handler, whose messages
  // stop while a message box's loop runs inside it.
  const wxString reason = wxString::FromUTF8(text);
  CallAfter([this, reason] { Report(reason); });
}

void wxVideoPreviewCapturePlayCtrl::OnTimelineError(const std::string& text) {
  // The timer stops at once; the message waits until the current handler has returned.
  positionTimer_.Stop();
  wxString reason = wxString::FromUTF8(text);
  CallAfter([this, reason] { Report("The video cannot be played: " + reason); });
}

void wxVideoPreviewCapturePlayCtrl::OnTimelineOpened(double seconds) {
  seekBar_->SetRange(0.0, seconds);
  seekBar_->SetValue(0.0);
}

void wxVideoPreviewCapturePlayCtrl::OnTimelineLoaded() {
  // A single file's range is its recording's end; a multipart range comes from OnTimelineOpened.
  if (!timeline_.IsMultiPart()) seekBar_->SetRange(0.0, timeline_.GetRecordingEnd().ToDouble());
  if (timeline_.IsPlaying()) {
    StartPositionTimer();
  } else {
    positionTimer_.Stop();
  }
}

void wxVideoPreviewCapturePlayCtrl::OnTimelineEnded() {
  positionTimer_.Stop();
  // A single file's bar returns to the start; RefreshButtons then shows play in place of pause.
  if (!timeline_.IsMultiPart()) seekBar_->SetValue(0.0);
  RefreshButtons();
}

bool wxVideoPreviewCapturePlayCtrl::Play() {
  // Outside playback, the file in settings_ is loaded to play; if loading fails, nothing plays.
  if (mode_ != kPlay && !LoadPlayback(true)) return false;
  StartPositionTimer();
  Notify(kNoticePlay);
  bool played = timeline_.Play();
  RefreshButtons();
  return played;
}

bool wxVideoPreviewCapturePlayCtrl::Pause() {
  if (mode_ != kPlay) return false;
  Notify(kNoticePause);
  positionTimer_.Stop();
  bool paused = timeline_.Pause();
  RefreshButtons();
  return paused;
}

void wxVideoPreviewCapturePlayCtrl::StartPositionTimer() { positionTimer_.Start(kPositionMilliseconds); }

// Live modes use the wall clock, idle gives a default time, and playback gives the timeline's
// position.
cpHighTime wxVideoPreviewCapturePlayCtrl::CurrentTime() {
  switch (mode_) {
    case kPreview:
    case kCapture: return cpHighTime::Now();
    case kIdle: return cpHighTime();
    case kPlay: break;
  }
  return timeline_.CurrentTime();
}

int64_t wxVideoPreviewCapturePlayCtrl::GetPlaybackPosition() { return mode_ == kPlay ? timeline_.Position() : -1; }

bool wxVideoPreviewCapturePlayCtrl::Seek(const cpHighTime& requested) {
  if (mode_ != kPlay) return false;
  const cpHighTime time = timeline_.Clamp(requested);
  // While playing, the timer stops so that a tick does not move the bar during the seek; it
  // restarts only when the seek succeeds.
  if (timeline_.IsPlaying()) positionTimer_.Stop();
  // The bar shows the offset in seconds: a time 12.5 s after the recording's start sets it to
  // 12.5.
  seekBar_->SetValue((time - timeline_.GetRecordingStart()).ToDouble());
  if (!timeline_.Seek(time)) return false;
  if (timeline_.IsPlaying()) StartPositionTimer();
  return true;
}

bool wxVideoPreviewCapturePlayCtrl::SeekBy(int milliseconds) {
  // Milliseconds to seconds: 40 becomes 0.04 and is added to the current time.
  return Seek(CurrentTime() + static_cast<double>(milliseconds) / 1000.0);
}

void wxVideoPreviewCapturePlayCtrl::OnPositionTimer(wxTimerEvent&) {
  if (mode_ == kPlay) seekBar_->SetValue((CurrentTime() - timeline_.GetRecordingStart()).ToDouble());
}

void wxVideoPreviewCapturePlayCtrl::OnSeekLine(wxScrollEvent& event) {
  SeekBy(event.GetEventType() == wxEVT_SCROLL_LINEUP ? -kStepMilliseconds : kStepMilliseconds);
}

// The bar's value is seconds from the start, so the seek target is the recording's start plus that
// value.
void wxVideoPreviewCapturePlayCtrl::OnSeekJump(wxScrollEvent&) { Seek(timeline_.GetRecordingStart() + seekBar_->GetValue()); }

// These flags only allow a button; RefreshButtons still hides any button the current mode does not
// offer.
void wxVideoPreviewCapturePlayCtrl::ShowPlayButton(bool show) {
  showPlay_ = show;
  RefreshButtons();
}

void wxVideoPreviewCapturePlayCtrl::ShowPauseButton(bool show) {
  showPause_ = show;
  RefreshButtons();
}

void wxVideoPreviewCapturePlayCtrl::ShowStepButtons(bool show) {
  showSteps_ = show;
  RefreshButtons();
}

void wxVideoPreviewCapturePlayCtrl::ShowStopButton(bool show) {
  showStop_ = show;
  RefreshButtons();
}

void wxVideoPreviewCapturePlayCtrl::ShowRecordButton(bool show) {
  showRecord_ = show;
  RefreshButtons();
}

void wxVideoPreviewCapturePlayCtrl::RefreshButtons() {
  // Every mode-dependent control is hidden first, then only what mode_ and the show flags allow
  // comes back.
  for (wxWindow* w :
       {static_cast<wxWindow*>(seekBar_), static_cast<wxWindow*>(record_), static_cast<wxWindow*>(play_),
        static_cast<wxWindow*>(stepBack_), static_cast<wxWindow*>(stepForward_), static_cast<wxWindow*>(pause_)})
    w->Hide();
  stop_->Show(showStop_);
  switch (mode_) {
    case kPreview: record_->Show(showRecord_); break;
    case kCapture: pause_->Show(showPause_); break;
    case kPlay:
      seekBar_->Show(showSeekBar_);
      stepBack_->Show(showSteps_);
      stepForward_->Show(showSteps_);
      // Stepping is turned off while playing and on while paused.
      stepBack_->Enable(!timeline_.IsPlaying());
      stepForward_->Enable(!timeline_.IsPlaying());
      if (timeline_.IsPlaying())
        pause_->Show(showPause_);
      else
        play_->Show(showPlay_);
      break;
    // Idle hides stop as well, whatever showStop_ says.
    case kIdle: stop_->Hide(); break;
  }
  Layout();
}

// Returns the size the capture control chose for the request. Only a running preview restarts with
// it; in the other modes it waits in settings_ for the next start.
wxSize wxVideoPreviewCapturePlayCtrl::SetResolution(int width, int height) {
  settings_.width = width;
  settings_.height = height;
  capture_->SetSettings(settings_);
  wxSize chosen = capture_->SetResolution(width, height);
  if (mode_ == kPreview) {
    capture_->StartPreview();
    FitCaptureWindow();
  }
  return chosen;
}
