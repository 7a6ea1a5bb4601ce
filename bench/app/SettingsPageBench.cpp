// The GUI thread while the user opens the 5790's settings page and leaves
// it again, as the main window has it: the page (built with the window) is
// handed the unit and shown, stays open, then is hidden and lets go of the
// unit. Measured: the longest gap between two ticks of a 20 ms timer on the
// GUI thread over all of that (goal: under 100 ms with a silent unit on a
// quiet machine), with a silent unit (it answers nothing) beside an
// answering one. The page reads the unit with the unit's own time-outs
// (500 ms, 4 tries per query): a silent unit's reading still waits when the
// page lets go of it.
// Prints "name: value unit" lines; --quick shortens the time the page stays
// open. Needs a display (the tests give it Xvfb).
#include <chrono>
#include <memory>
#include <string>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/io/FTDI_IOConnection.h"
#include "core/pod/gui/PanelProcedures.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5790.h"
#include "support/BenchReport.h"
#include "support/GuiBench.h"
#include "units/Rotavex.h"
#include "units/gui/RotavexSettingsPanel.h"

namespace {

using jex::bench::Clock;
using jex::bench::Heartbeat;
using jex::bench::Print;
using jex::bench::RunEvents;

struct Figures {
  double longestGapMs = 0;     // the GUI thread's longest stall
  double longestGapCpuMs = 0;  // its own CPU time within it (the rest: a busy machine)
  double openMs = 0;           // handing the page the unit and showing it
  double closeMs = 0;          // hiding it and taking the unit away
  bool readWhileOpen = false;
};

Figures OpenAndClose(bool silent, double openSeconds) {
  static int run = 0;
  const std::string serial = "BENCH" + std::to_string(++run);
  auto unit = std::make_shared<podsim::Emulated5790>();
  auto usb = podsim::AddEmulatedDevice(unit, serial);
  FTDI_ConnectionSettings settings(usb->GetDescription(), serial, Rotavex::kBaudRate);
  // Made while the unit answers: the application builds it when the unit is picked.
  auto device = MakePodDevice<Rotavex>(std::make_unique<FTDI_IOConnection>(&settings));
  unit->SetSilent(silent);

  auto* frame = new wxFrame(nullptr, wxID_ANY, "5790 settings", wxPoint(0, 0), wxSize(600, 900));
  auto* page = new RotavexSettingsPanel(frame);
  page->Hide();
  frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  frame->GetSizer()->Add(page, 1, wxEXPAND);
  frame->Show();
  RunEvents(0.3);
  Figures figures;
  {
    Heartbeat heartbeat;
    RunEvents(0.2);
    auto start = Clock::now();
    page->SetDevice(device.get());
    page->Show();
    frame->Layout();
    figures.openMs = jex::bench::Milliseconds(start);
    RunEvents(openSeconds);
    figures.readWhileOpen = !PanelProcedures::AnyBusy();
    start = Clock::now();
    page->Hide();
    page->SetDevice(nullptr);
    figures.closeMs = jex::bench::Milliseconds(start);
    RunEvents(0.2);
    figures.longestGapMs = heartbeat.Longest();
    figures.longestGapCpuMs = heartbeat.LongestCpu();
  }
  frame->Destroy();
  RunEvents(0.1);
  device.reset();
  jex::ftdi::emulation::RemoveDevice(usb);
  return figures;
}

int RunBenchmark(bool quick) {
  const double open = quick ? 1.0 : 5.0;
  for (const bool silent : {false, true}) {
    const std::string unit = silent ? "silent" : "answering";
    const Figures figures = OpenAndClose(silent, open);
    Print("settings_page_gui_longest_gap_" + unit, figures.longestGapMs, "ms");
    Print("settings_page_gui_cpu_in_longest_gap_" + unit, figures.longestGapCpuMs, "ms");
    Print("settings_page_open_" + unit, figures.openMs, "ms");
    Print("settings_page_close_" + unit, figures.closeMs, "ms");
    Print("settings_page_read_before_close_" + unit, figures.readWhileOpen ? 1 : 0, "yes");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return jex::bench::RunGuiBenchmark(argc, argv, RunBenchmark); }
