#include "video/gui/VideoPreviewCapturePlayCtrl.h"

#include <cmath>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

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
  const wxColour mask(255, 0, 255);
  wxBitmap bitmap(kPictureSize, kPictureSize, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(mask));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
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

// Whole milliseconds of a time span, rounded up.
int64_t Milliseconds(const cpHighTime& span) { return span.ToMilliseconds(); }

}  // namespace

wxBEGIN_EVENT_TABLE(wxVideoPreviewCapturePlayCtrl, wxPanel)
  EVT_BUTTON(wxID_ANY, wxVideoPreviewCapturePlayCtrl::OnButton)
  EVT_TIMER(wxVideoPreviewCapturePlayCtrl::kPositionTimerId, wxVideoPreviewCapturePlayCtrl::OnPositionTimer)
  EVT_COMMAND_SCROLL_LINEUP(wxDoubleScrollbar::kWindowId, wxVideoPreviewCapturePlayCtrl::OnSeekLine)
  EVT_COMMAND_SCROLL_LINEDOWN(wxDoubleScrollbar::kWindowId, wxVideoPreviewCapturePlayCtrl::OnSeekLine)
  EVT_COMMAND_SCROLL_PAGEUP(wxDoubleScrollbar::kWindowId, wxVideoPreviewCapturePlayCtrl::OnSeekJump)
  EVT_COMMAND_SCROLL_PAGEDOWN(wxDoubleScrollbar::kWindowId, wxVideoPreviewCapturePlayCtrl::OnSeekJump)
  EVT_COMMAND_SCROLL_THUMBTRACK(wxDoubleScrollbar::kWindowId, wxVideoPreviewCapturePlayCtrl::OnSeekJump)
wxEND_EVENT_TABLE()

wxVideoPreviewCapturePlayCtrl::wxVideoPreviewCapturePlayCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                             const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), player_(this), positionTimer_(this, kPositionTimerId) {
  auto* main = new wxBoxSizer(wxVERTICAL);

  mediaBox_ = new wxStaticBoxSizer(wxVERTICAL, this, "Media 1");
  playerView_ = new VideoFrameView(mediaBox_->GetStaticBox(), kMediaId, kVideoSize, "mediaCtrl");
  playerView_->SetMinSize(kVideoSize);
  mediaBox_->Add(playerView_, 1, wxEXPAND | wxALL, 0);
  main->Add(mediaBox_, 1, wxEXPAND | wxALL, 0);
  player_.SetDisplay(playerView_->GetReceiver());

  shade_ = new wxWindowShade(this, "Preview");
  auto* inner = new wxPanel(shade_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  capture_ = new wxGStreamerVideoCaptureCtrl(inner, "Video Capture Control", kVideoSize);
  capture_->SetMinSize(kVideoSize);
  capture_->SetMaxSize(kVideoSize);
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
  seekBar_->SetStep(0.033);
  seekBar_->SetPageSize(1.0);
  main->Add(seekBar_, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto addButton = [&](int buttonId, Picture picture, const wxString& tip) {
    auto* button = new wxBitmapButton(this, buttonId, ButtonPicture(picture), wxDefaultPosition, wxDefaultSize,
                                      wxBU_AUTODRAW, wxDefaultValidator, "button");
    button->SetToolTip(tip);
    buttons->Add(button, 0, wxALL, 1);
    return button;
  };
  stop_ = addButton(kStopId, Picture::kStop, "Stop");
  record_ = addButton(kRecordId, Picture::kRecord, "Record");
  pause_ = addButton(kPauseId, Picture::kPause, "Pause");
  play_ = addButton(kPlayId, Picture::kPlay, "Play");
  stepBack_ = addButton(kStepBackId, Picture::kStepBack, "Step back");
  stepForward_ = addButton(kStepForwardId, Picture::kStepForward, "Step forward");
  main->Add(buttons, 0, wxALL, 1);
  SetSizer(main);

  main->Show(mediaBox_, false);
  RefreshButtons();
}

wxVideoPreviewCapturePlayCtrl::~wxVideoPreviewCapturePlayCtrl() {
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

void wxVideoPreviewCapturePlayCtrl::ShowMedia(bool show) {
  GetSizer()->Show(mediaBox_, show);
  GetSizer()->Show(shade_, !show);
  Layout();
}

void wxVideoPreviewCapturePlayCtrl::SetSettings(const VideoCaptureSettings& settings) {
  Mode running = mode_;
  if (running != kIdle) Stop();
  settings_ = settings;
  baseName_ = jex::video::RecordingBaseName(settings_.fileName);
  switch (running) {
    case kPreview: StartPreview(); break;
    case kCapture: StartCapture(); break;
    case kPlay: {
      cpMutexLocker lock(mutex_);
      mode_ = kPlay;
      playing_ = false;
      pendingSeekMs_ = 0;
      ShowMedia(true);
      RefreshButtons();
      break;
    }
    case kIdle: break;
  }
}

bool wxVideoPreviewCapturePlayCtrl::StartPreview() {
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
  baseName_ = jex::video::RecordingBaseName(settings_.fileName);
  capture_->SetSettings(settings_);
  bool started;
  if (!IsMultiPart()) {
    shade_->SetTitle(wxString::Format("Capturing %s", settings_.fileName));
    started = capture_->StartCapture(settings_.fileName);
  } else if (settings_.sourceIndex < 0) {
    started = false;
  } else {
    // An earlier recording of this name is replaced only when the user agrees.
    std::vector<wxString> existing = jex::video::ExistingRecordingFiles(settings_.fileName, true);
    if (!existing.empty()) {
      wxString question =
          wxString::Format("Video recording %s.avi.multi exists (%zu files).  Overwrite?", baseName_, existing.size());
      if (jex::modal::MessageBox(question, "File Exists", wxYES_NO | wxICON_QUESTION, this) != wxYES) {
        Stop();
        return false;
      }
      wxString problem;
      if (!jex::video::RemoveFiles(existing, &problem)) {
        Report(problem);
        Stop();
        return false;
      }
    }
    indexFailed_ = false;
    if (!index_.Create(baseName_ + ".avi.multi")) {
      indexFailed_ = true;
      Report(index_.GetLastError() + "\nThe video is recorded without its index.");
    }
    partNumber_ = 0;
    wxFileName base(baseName_);
    wxString folder = base.GetPath().empty() ? wxGetCwd() : base.GetPath();
    settings_.fileName = folder + wxFileName::GetPathSeparator() + jex::video::PartFileName(base.GetFullName(), 0);
    shade_->SetTitle(wxString::Format("Capturing %s", settings_.fileName));
    capture_->SetSettings(settings_);
    started = capture_->StartPartedCapture(folder, base.GetFullName(), settings_.partInterval);
    if (!started) FinishIndex();
  }
  if (!started) {
    mode_ = kIdle;
    RefreshButtons();
  }
  FitCaptureWindow();
  return started;
}

void wxVideoPreviewCapturePlayCtrl::OnPartOpened(const std::string& path, const cpHighTime& start) {
  if (!IsMultiPart()) return;
  wxString file = wxString::FromUTF8(path);
  recordingStart_ = start;
  settings_.fileName = file;
  shade_->SetTitle(wxString::Format("Capturing %s", file));
}

void wxVideoPreviewCapturePlayCtrl::OnPartClosed(const std::string& path, const cpHighTime& start,
                                                 const cpHighTime& end) {
  recordingEnd_ = end;
  if (!IsMultiPart()) return;
  ++partNumber_;
  if (!index_.IsOpen()) return;
  if (!index_.AppendPart(wxFileName(wxString::FromUTF8(path)).GetFullName(), start, end) && !indexFailed_) {
    indexFailed_ = true;
    wxString reason = index_.GetLastError();
    index_.Close();
    CallAfter([this, reason] { Report(reason + "\nThe video goes on being recorded without its index."); });
  }
}

void wxVideoPreviewCapturePlayCtrl::OnCaptureError(const std::string& text) {
  // Out of the pipeline's message handler before stopping it.
  wxString reason = wxString::FromUTF8(text);
  CallAfter([this, reason] {
    if (mode_ != kCapture) return;
    Stop();
    Report("Video capture stopped: " + reason + "\nThe video recorded so far is kept.");
  });
}

void wxVideoPreviewCapturePlayCtrl::FinishIndex() {
  index_.Close();
  settings_.fileName = baseName_ + ".avi.multi";
}

void wxVideoPreviewCapturePlayCtrl::Stop() {
  switch (mode_) {
    case kPreview:
    case kCapture:
      // The last part closes (and reaches the index) while the capture stops.
      capture_->StopCapture();
      if (IsMultiPart() && mode_ == kCapture) FinishIndex();
      break;
    case kPlay: {
      cpMutexLocker lock(mutex_);
      positionTimer_.Stop();
      player_.Unload();
      playerView_->ClearPicture();
      partLoaded_ = false;
      index_.Close();
      break;
    }
    case kIdle: break;
  }
  mode_ = kIdle;
  RefreshButtons();
}

bool wxVideoPreviewCapturePlayCtrl::OpenPlayback(const wxString& path, bool playing) {
  VideoCaptureSettings settings;
  settings.fileName = path;
  settings.multipleFiles = jex::video::IsMultiPartName(path);
  SetSettings(settings);
  return LoadPlayback(playing);
}

bool wxVideoPreviewCapturePlayCtrl::LoadPlayback(bool playing) {
  Stop();
  mode_ = kPlay;
  ShowMedia(true);
  playing_ = playing;
  RefreshButtons();
  pendingSeekMs_ = 0;
  partIndex_ = -1;
  if (IsMultiPart()) {
    if (!index_.Open(settings_.fileName)) {
      SetMediaLabel("Load Failure");
      Report(index_.GetLastError());
      return false;
    }
    recordingStart_ = index_.GetFirstStart();
    recordingEnd_ = index_.GetLastEnd();
    seekBar_->SetRange(0.0, (recordingEnd_ - recordingStart_).ToDouble());
    seekBar_->SetValue(0.0);
    rate_ = 1.0;
    partNumber_ = 0;
    if (index_.GetPartCount() == 0) {
      SetMediaLabel("Load Failure");
      Report(wxString::Format("The video index %s lists no parts.", settings_.fileName));
      return false;
    }
    return LoadPart(0);
  }
  SetMediaLabel(settings_.fileName);
  seekBar_->SetValue(0.0);
  rate_ = 1.0;
  partStart_ = recordingStart_ = cpHighTime();
  partLoaded_ = false;
  std::string error;
  if (!player_.Load(std::string(settings_.fileName.utf8_str()), &error)) {
    SetMediaLabel("Load Failure");
    Report(wxString::FromUTF8(error));
    return false;
  }
  partIndex_ = 0;
  return true;
}

bool wxVideoPreviewCapturePlayCtrl::LoadPart(int part) {
  if (mode_ != kPlay || !IsMultiPart()) return false;
  cpMutexLocker lock(mutex_);
  player_.Unload();
  partPath_ = "Load Failure";
  partIndex_ = -1;
  partStart_ = partEnd_ = cpHighTime();
  partLoaded_ = false;
  SetMediaLabel("Load Failure");
  wxString path;
  cpHighTime start, end;
  if (!index_.ReadPart(part, &path, &start, &end)) {
    Report(index_.GetLastError());
    return false;
  }
  std::string error;
  if (!player_.Load(std::string(path.utf8_str()), &error)) {
    Report(wxString::Format("Part %d of the video cannot be played: %s", part, wxString::FromUTF8(error)));
    return false;
  }
  partPath_ = path;
  partIndex_ = part;
  partStart_ = start;
  partEnd_ = end;
  SetMediaLabel(wxFileName(path).GetName());
  return true;
}

void wxVideoPreviewCapturePlayCtrl::OnMediaLoaded() {
  cpMutexLocker lock(mutex_);
  partLoaded_ = true;
  // The prerolled pipeline knows the length; the discoverer reads it when not.
  int64_t lengthMs = player_.Length();
  if (lengthMs <= 0) lengthMs = jex::video::DiscoverVideoFile(player_.GetPath()).durationMs;
  if (IsMultiPart()) {
    // Media time over wall time: a part that lost frames plays slower.
    double media = static_cast<double>(lengthMs) / 1000.0;
    double span = (partEnd_ - partStart_).ToDouble();
    rate_ = (lengthMs > 0 && span > 0.0 && std::isfinite(media / span)) ? media / span : 1.0;
  } else {
    recordingStart_ = cpHighTime();
    recordingEnd_ = cpHighTime(static_cast<double>(std::max<int64_t>(lengthMs, 0)) / 1000.0);
    seekBar_->SetRange(0.0, recordingEnd_.ToDouble());
  }
  player_.Seek(static_cast<int64_t>(std::llround(static_cast<double>(pendingSeekMs_) * rate_)), rate_);
  pendingSeekMs_ = 0;
  if (playing_) {
    player_.Play();
    StartPositionTimer();
  } else {
    positionTimer_.Stop();
  }
}

void wxVideoPreviewCapturePlayCtrl::OnMediaFinished() {
  cpMutexLocker lock(mutex_);
  ++partNumber_;
  if (!IsMultiPart() || partNumber_ >= static_cast<unsigned>(index_.GetPartCount())) {
    // The end: back to the start, paused.
    partNumber_ = 0;
    playing_ = false;
    positionTimer_.Stop();
    if (!IsMultiPart()) {
      player_.Stop();
      seekBar_->SetValue(0.0);
    }
    RefreshButtons();
  } else {
    pendingSeekMs_ = 0;
  }
  if (IsMultiPart()) LoadPart(static_cast<int>(partNumber_));
}

void wxVideoPreviewCapturePlayCtrl::OnMediaError(const std::string& text) {
  cpMutexLocker lock(mutex_);
  positionTimer_.Stop();
  partLoaded_ = false;
  SetMediaLabel("Load Failure");
  wxString reason = wxString::FromUTF8(text);
  CallAfter([this, reason] { Report("The video cannot be played: " + reason); });
}

bool wxVideoPreviewCapturePlayCtrl::Play() {
  if (mode_ != kPlay && !LoadPlayback(true)) return false;
  StartPositionTimer();
  Notify(kNoticePlay);
  playing_ = true;
  RefreshButtons();
  return partLoaded_ ? player_.Play() : true;  // a part still loading starts when it has loaded
}

bool wxVideoPreviewCapturePlayCtrl::Pause() {
  if (mode_ != kPlay) return false;
  Notify(kNoticePause);
  positionTimer_.Stop();
  playing_ = false;
  RefreshButtons();
  return player_.Pause();
}

void wxVideoPreviewCapturePlayCtrl::StartPositionTimer() { positionTimer_.Start(kPositionMilliseconds); }

cpHighTime wxVideoPreviewCapturePlayCtrl::CurrentTime() {
  switch (mode_) {
    case kPreview:
    case kCapture: return cpHighTime::Now();
    case kIdle: return cpHighTime();
    case kPlay: break;
  }
  cpMutexLocker lock(mutex_);
  if (!IsMultiPart()) {
    int64_t position = player_.Tell();
    return cpHighTime(static_cast<double>(std::max<int64_t>(position, 0)) / 1000.0);
  }
  if (partIndex_ < 0) return recordingStart_;
  int64_t position = partLoaded_ ? player_.Tell() : -1;
  // While a part loads, the time it will start at.
  double ms = position < 0 ? static_cast<double>(pendingSeekMs_) : std::trunc(static_cast<double>(position) / rate_);
  return partStart_ + ms / 1000.0;
}

int64_t wxVideoPreviewCapturePlayCtrl::GetPlaybackPosition() {
  if (mode_ != kPlay) return -1;
  if (!IsMultiPart()) {
    int64_t position = player_.Tell();
    return position < 0 ? 0 : position;
  }
  return Milliseconds(CurrentTime() - recordingStart_);
}

bool wxVideoPreviewCapturePlayCtrl::Seek(const cpHighTime& requested) {
  if (mode_ != kPlay) return false;
  cpMutexLocker lock(mutex_);
  // One file's length is known once it has loaded.
  const bool endKnown = IsMultiPart() || partLoaded_;
  cpHighTime time = requested < recordingStart_             ? recordingStart_
                    : endKnown && requested > recordingEnd_ ? recordingEnd_
                                                            : requested;
  if (playing_) positionTimer_.Stop();
  seekBar_->SetValue((time - recordingStart_).ToDouble());
  if (!IsMultiPart()) {
    // A file still loading goes there once loaded (loading ends at the start).
    if (partLoaded_) {
      player_.Seek(Milliseconds(time - recordingStart_));
    } else {
      pendingSeekMs_ = Milliseconds(time - recordingStart_);
    }
    if (playing_) StartPositionTimer();
    return true;
  }
  int part = -1, next = -1;
  if (!index_.FindPart(time, &part, &next)) return false;
  if (part < 0) {
    // Between two parts: on to the start of the next one.
    part = next;
    cpHighTime start, end;
    if (!index_.ReadPart(part, nullptr, &start, &end)) return false;
    time = start;
  }
  if (part == partIndex_ && partLoaded_) {
    double ms = (time - partStart_).ToDouble() * rate_ * 1000.0;
    player_.Seek(static_cast<int64_t>(std::llround(ms)), rate_);
  } else {
    if (!LoadPart(part)) return false;
    partNumber_ = static_cast<unsigned>(part);
    pendingSeekMs_ = Milliseconds(time - partStart_);
  }
  if (playing_) StartPositionTimer();
  return true;
}

bool wxVideoPreviewCapturePlayCtrl::SeekBy(int milliseconds) {
  return Seek(CurrentTime() + static_cast<double>(milliseconds) / 1000.0);
}

void wxVideoPreviewCapturePlayCtrl::OnPositionTimer(wxTimerEvent&) {
  if (mode_ == kPlay) seekBar_->SetValue((CurrentTime() - recordingStart_).ToDouble());
}

void wxVideoPreviewCapturePlayCtrl::OnSeekLine(wxScrollEvent& event) {
  SeekBy(event.GetEventType() == wxEVT_SCROLL_LINEUP ? -kStepMilliseconds : kStepMilliseconds);
}

void wxVideoPreviewCapturePlayCtrl::OnSeekJump(wxScrollEvent&) { Seek(recordingStart_ + seekBar_->GetValue()); }

void wxVideoPreviewCapturePlayCtrl::OnButton(wxCommandEvent& event) {
  int id = event.GetId();
  if (id == kStopId) {
    Stop();
  } else if (mode_ == kPreview && id == kRecordId) {
    StartCapture();
  } else if (mode_ == kCapture && id == kPauseId) {
    StartPreview();
  } else if (mode_ == kPlay) {
    if (id == kPauseId) Pause();
    if (id == kPlayId) Play();
    if (id == kStepForwardId) SeekBy(kStepMilliseconds);
    if (id == kStepBackId) SeekBy(-kStepMilliseconds);
  }
}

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
      stepBack_->Enable(!playing_);
      stepForward_->Enable(!playing_);
      if (playing_)
        pause_->Show(showPause_);
      else
        play_->Show(showPlay_);
      break;
    case kIdle: stop_->Hide(); break;
  }
  Layout();
}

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
