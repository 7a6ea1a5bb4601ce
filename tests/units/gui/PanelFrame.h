// A shown frame to hold one panel under test, and helpers that act on
// controls as the toolkit does when the user works them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <wx/frame.h>

#include "core/pod/PodDevice.h"
#include "core/pod/gui/PanelProcedures.h"
#include "podsim/EmulatedPod.h"
#include "support/GuiTest.h"

namespace unitgui {

// What the panels started on their devices is done and shown.
inline void SettlePanels() {
  ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
}

// Holds a panel's worker: a procedure of the test's, posted now, runs once
// what was queued before it has run, and waits there until Open (at the
// latest when this goes) or a cancel of the procedures. What the panel
// queues meanwhile comes after it.
class WorkerGate {
 public:
  explicit WorkerGate(PanelProcedures& procedures) : state_(std::make_shared<State>()) {
    procedures.Run<int>("Held by the test", [state = state_](const PanelProcedures::Context& context) {
      std::unique_lock lock(state->mutex);
      state->reached = true;
      state->changed.notify_all();
      // A cancel sets no condition here: it is looked for now and then.
      while (!state->changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return state->open; }))
        if (context.IsCancelled()) break;
      return 0;
    });
  }
  ~WorkerGate() { Open(); }
  WorkerGate(const WorkerGate&) = delete;
  WorkerGate& operator=(const WorkerGate&) = delete;
  // The worker waits here now.
  bool Reached() const {
    std::lock_guard lock(state_->mutex);
    return state_->reached;
  }
  void Open() {
    std::lock_guard lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
  };
  std::shared_ptr<State> state_;
};

// Shows that nothing more was asked of the unit: once `pings` more of its
// pings were answered (each could have asked the panel for a read-back) and
// the events so far were handled, a ping queued on the panel's worker after
// all of it comes back answered. The unit has then received every request
// sent before it.
inline void AllAskedSoFar(PanelProcedures& procedures, PodDevice& unit, const podsim::EmulatedPod& pod,
                          int pings = 3) {
  const int before = pod.CountReceived("Ping");
  ASSERT_TRUE(jex::test::PumpUntil([&] { return pod.CountReceived("Ping") >= before + pings; }));
  jex::test::PumpEvents();
  std::optional<PodResult> barrier;
  procedures.RunOn<PodDevice>(
      &unit, "Barrier", [](PodDevice& device) { return device.Query("Ping"); },
      [&](PodResult result) { barrier = result; }, false, false);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return barrier.has_value(); }));
  ASSERT_EQ(*barrier, kPodOk);
}

class PanelFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "unit panel", wxPoint(0, 0), wxSize(560, 640));
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    jex::test::PumpEvents();
  }

  static void Settle() { SettlePanels(); }
  // Hands a command event of `type` from `control` (its id) to its handlers,
  // then lets what it started on the device finish.
  static void Fire(wxWindow* control, wxEventType type, int value = 0) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
    Settle();
  }

  wxFrame* frame_ = nullptr;
};

}  // namespace unitgui
