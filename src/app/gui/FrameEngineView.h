// How the experiment engine reaches the main window. The engine calls these
// on its device and scoring threads as well as on the GUI thread: the plot objects, which
// have their own locks, take the samples and annotations directly; everything
// that touches a window is handed to the GUI thread (CallAfter) and never done
// here. Queued calls die with the frame.
#pragma once

#include <functional>

#include "app/engine/EngineView.h"

class SleepDep_wxFrame;
struct FramePlotObjects;

class FrameEngineView : public EngineView {
 public:
  FrameEngineView(SleepDep_wxFrame& frame, FramePlotObjects& plots) : frame_(frame), plots_(plots) {}

  void OnEpochLayout(int samplesPerEpoch) override;
  void OnEpochSample(int channel, double x, double y) override;
  void OnEpochCleared() override;
  void OnNoSignal(bool shown) override;
  void OnDeviceAnnotation(double onset, const std::string& text) override;
  void OnDeviceAnnotationsCleared() override;
  void OnRecordingChanged(bool recording) override;
  void OnRecordingProblem(const std::string& message) override;
  void OnDeprivationUnitAttached(bool attached) override;
  void OnDeprivationPanelControls(bool enabled) override;

 private:
  // Runs `call` now on the GUI thread, or queues it there from any other.
  void OnGuiThread(std::function<void()> call);

  SleepDep_wxFrame& frame_;
  FramePlotObjects& plots_;
};
