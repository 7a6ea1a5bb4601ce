// Playback of a recorded experiment in the main window: the recorded
// channels drawn on the live plots 250 ms at a time, the recorded video
// beside them, and the recorded scores driving a 5790 again. The engine
// carries the motor state to the unit; the file is read only.
#include <cmath>

#include <wx/datetime.h>
#include <wx/stattext.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/ExperimentRunLog.h"
#include "app/gui/PlaybackDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "core/util/Utf8String.h"
#include "platform/modal/ModalSeam.h"
#include "units/Rotavex.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

// A recorded time (seconds since 1970) as the clock read-out shows it.
wxDateTime RecordedTime(double seconds) { return wxDateTime(static_cast<time_t>(std::floor(seconds))); }

}  // namespace

void SleepDep_wxFrame::PlayBackExperiment() {
  if (IsStartingOrEnding() || closeAsked_ != CloseAsked::kNo ||
      !ConfirmEndOfRunningExperiment("Play Back Experiment"))
    return;
  // Also stops the playback before; a running experiment ends first.
  EndExperiment("Play Back Experiment", [this] { AskOnceNoPopUpIsOpen([this] { AskForPlayback(); }); });
}

void SleepDep_wxFrame::AskForPlayback() {
  PlaybackDialog* dialog = GetPlaybackDialog();
  dialog->PrepareToShow();
  if (jex::modal::ShowModal(dialog) != wxID_OK) {
    dialog->DisconnectDevice();
    return;
  }
  std::string message;
  if (!engine_->OpenPlayback(jex::utf8::FromWx(dialog->GetDataFileName()), &message)) {
    dialog->DisconnectDevice();
    jex::modal::MessageBox(jex::utf8::ToWx(message), "Play Back Experiment", wxOK | wxICON_WARNING | wxCENTRE, this);
    return;
  }
  playbackVideo_ = dialog->UseVideo();
  if (playbackVideo_) {
    if (windows_.videoControl->OpenPlayback(dialog->GetVideoFileName(), false)) {
      ShowVideo(true);
    } else {
      playbackVideo_ = false;
      jex::modal::MessageBox(wxString::Format("The video %s cannot be played; the recording plays without it.",
                                              dialog->GetVideoFileName()),
                             "Play Back Experiment", wxOK | wxICON_WARNING | wxCENTRE, this);
    }
    Layout();
  }
  PodDevicePtr<Rotavex> unit = dialog->ReleaseDevice();
  Rotavex* panelUnit = unit.get();
  runlog::Write(runlog::PlaybackStarted(GetPlayback().GetFile().GetFileName(),
                                        playbackVideo_ ? jex::utf8::FromWx(dialog->GetVideoFileName()) : std::string(),
                                        panelUnit));
  engine_->AttachDeprivationUnit(MakeDeprivationUnit(std::move(unit)));
  SetPanelUnit(panelUnit);
  engine_->SetPlaybackDecision(false);
  for (ComplexPlottableLine& line : plots_.epochLines) {
    line.SetMaxPoints(static_cast<unsigned>(GetPlayback().GetSamplesPerRecord()));
    line.Clear();
  }
  SetPlotSpan(GetPlayback().GetFile().GetRecordDuration());
  ShowClock(RecordedTime(GetPlayback().GetCursorClockTime()));
  if (playbackVideo_) SeekVideoToCursor();
  StartPlayback();
  // The recorded scores reach the unit as the rules' decisions would.
  ApplyMotorMode(kMotorModeRuleTrigger);
}

bool SleepDep_wxFrame::StartPlayback() {
  if (!GetPlayback().IsOpen() || engine_->IsRunning()) {
    jex::modal::MessageBox(engine_->IsRunning()
                               ? "Play acts on a played-back experiment; an experiment is running. End it and "
                                 "choose Play Back Experiment first."
                               : "Nothing is loaded to play: choose Play Back Experiment first.",
                           "Play", wxOK | wxICON_INFORMATION | wxCENTRE, this);
    return false;
  }
  if (playbackVideo_) windows_.videoControl->Play();
  playbackTimer_.Start(kPlaybackTickMs);
  return true;
}

bool SleepDep_wxFrame::PausePlayback() {
  if (!GetPlayback().IsOpen() || engine_->IsRunning()) return false;
  if (playbackVideo_) windows_.videoControl->Pause();
  playbackTimer_.Stop();
  return true;
}

void SleepDep_wxFrame::StopPlayback() {
  playbackTimer_.Stop();
  if (!GetPlayback().IsOpen()) return;
  // The panel lets go of the unit before the engine does.
  if (!engine_->IsRunning()) SetPanelUnit(nullptr);
  engine_->ClosePlayback();
  if (playbackVideo_) {
    windows_.videoControl->Stop();
    ShowVideo(false);
    playbackVideo_ = false;
  }
  Layout();
  Update();
}

const ExperimentPlayback& SleepDep_wxFrame::GetPlayback() const { return engine_->GetPlayback(); }

void SleepDep_wxFrame::OnPlaybackTimer(wxTimerEvent&) { PlaybackTick(); }

void SleepDep_wxFrame::PlaybackTick() {
  if (!GetPlayback().IsOpen()) return;  // a tick left over after the end
  const PlaybackStep step = engine_->PlaybackTick(
      [this](int channel, double seconds, double value) {
        plots_.epochLines[static_cast<size_t>(channel)].AddPoint(seconds, value);
      },
      [this] {
        for (ComplexPlottableLine& line : plots_.epochLines) line.Clear();
      });
  SetReadout(kReadoutScore, PlaybackScoreName(step.score));
  const wxString motor = step.motorOn ? "On" : "Off";
  SetReadout(kReadoutMotor, engine_->IsDeprivationUnitAnswering() ? motor : motor + " (5790 not answering)");
  ShowMotorOnPanel(step.motorOn);
  SetReadout(kReadoutEpoch, wxString::Format("%d", step.record + 1));
  ShowClock(RecordedTime(step.clockTime));
  RefreshPlots();
  // The video runs on its own clock; it goes back with the traces, and
  // only then: one that ended first (the last record is padded past the
  // capture's end) waits for them, paused.
  if (playbackVideo_ && step.newRecord && step.record == 0) {
    SeekVideoToCursor();
    if (playbackTimer_.IsRunning()) windows_.videoControl->Play();
  }
}

void SleepDep_wxFrame::SeekVideoToCursor() {
  wxVideoPreviewCapturePlayCtrl* video = windows_.videoControl;
  // The capture started before the first record (at OK, the record at
  // Record): a multi-part index says when, and the picture shown is the one
  // taken at the cursor's time. One file knows no start: it is taken to
  // start with the first record.
  const cpHighTime start = video->GetRecordingStart();
  const double offset =
      video->IsMultiPartPlayback() ? (cpHighTime(GetPlayback().GetFirstRecordStart(), 0.0) - start).ToDouble() : 0.0;
  video->Seek(start + (offset + GetPlayback().GetRecordedSeconds()));
}
