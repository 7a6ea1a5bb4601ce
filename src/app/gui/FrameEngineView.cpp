/*
 * Turns the engine's view callbacks into changes on the main window. Epoch samples, the no-signal
 * and not-recording overlays and device annotations go straight into the shared plot objects. Plot
 * refreshes, problem reports and the deprivation panel reach the frame only through OnGuiThread or
 * CallAfter.
 */
#include "app/gui/FrameEngineView.h"

#include <wx/thread.h>

#include "app/gui/FramePlotObjects.h"
#include "app/gui/SleepDepFrame.h"

void FrameEngineView::OnGuiThread(std::function<void()> call) {
  if (wxThread::IsMain()) {
    call();
  } else {
    // From any other thread the call is queued on the frame and runs later on the GUI thread,
    // after this method has returned.
    frame_.CallAfter(std::move(call));
  }
}

void FrameEngineView::OnEpochLayout(int samplesPerEpoch) {
  // A count of zero or less, such as no layout yet, falls back to kDefaultEpochPoints, which is
  // 20000.
  const unsigned points = samplesPerEpoch > 0 ? static_cast<unsigned>(samplesPerEpoch) : frame::kDefaultEpochPoints;
  for (ComplexPlottableLine& line : plots_.epochLines) line.SetMaxPoints(points);
}

void FrameEngineView::OnEpochSample(int channel, double x, double y) {
  // Channels outside 0 to kChannelCount - 1 (0 to 2) are dropped instead of indexing past the
  // lines.
  if (channel >= 0 && channel < frame::kChannelCount) plots_.epochLines[static_cast<size_t>(channel)].AddPoint(x, y);
}

void FrameEngineView::OnEpochCleared() {
  for (ComplexPlottableLine& line : plots_.epochLines) line.Clear();
}

void FrameEngineView::OnNoSignal(bool shown) {
  if (shown) {
    plots_.noSignal.Enable();
  } else {
    plots_.noSignal.Disable();
  }
}

void FrameEngineView::OnDeviceAnnotation(double onset, const std::string& text) {
  plots_.deviceAnnotations.AddAnnotation(onset, 0.0, wxString::FromUTF8(text));
}

void FrameEngineView::OnDeviceAnnotationsCleared() { plots_.deviceAnnotations.Clear(); }

void FrameEngineView::OnRecordingChanged(bool recording) {
  if (recording) {
    plots_.notRecording.Disable();
  } else {
    plots_.notRecording.Enable();
  }
  // Toggling the overlay does not repaint by itself, so the plots are redrawn on the GUI thread.
  OnGuiThread([frame = &frame_] { frame->RefreshPlots(); });
}

void FrameEngineView::OnRecordingProblem(const std::string& message) {
  // Always later: the engine may report while it holds its locks, and the
  // message box runs an event loop of its own.
  frame_.CallAfter([frame = &frame_, message] { frame->ReportProblem(wxString::FromUTF8(message)); });
}

void FrameEngineView::OnDeprivationUnitAttached(bool attached) {
  OnGuiThread([frame = &frame_, attached] { frame->ShowDeprivationUnitPanel(attached); });
}

void FrameEngineView::OnDeprivationPanelControls(bool enabled) {
  OnGuiThread([frame = &frame_, enabled] { frame->EnableDeprivationPanelControls(enabled); });
}
