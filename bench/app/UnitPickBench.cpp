// Picking a unit in the new-experiment dialog: the GUI thread's longest gap
// (between two ticks of a 20 ms timer on it) from the pick until the slot is
// done with the pod, for a 5730 and a 5790 that answer and for ones that are
// silent (goal for the silent ones: under 100 ms on a quiet machine, as with
// an answering unit), with the GUI thread's own CPU time in that gap.
// Prints "name: value unit" lines; --quick picks each once, otherwise five
// times and prints the worst. Needs a display (the tests give it Xvfb).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <wx/listbox.h>

#include "app/gui/NewExperimentDialog.h"
#include "app/gui/UnitSlot.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/gui/PanelProcedures.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "platform/modal/ModalSeam.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "support/BenchReport.h"
#include "support/GuiBench.h"

namespace {

using jex::bench::Clock;
using jex::bench::Heartbeat;
using jex::bench::Print;
using jex::bench::RunEvents;

struct Gap {
  double wall = 0.0;
  double cpu = 0.0;
};

// One pick of a fresh emulated unit of this kind; the worst gap meanwhile.
Gap Pick(NewExperimentDialog& dialog, bool acquisition, bool silent, int round) {
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> device;
  std::shared_ptr<podsim::Emulated5730> mouse;
  std::shared_ptr<podsim::Emulated5790> rotor;
  const std::string serial = std::string(acquisition ? "P5730" : "P5790") + (silent ? "S" : "A") + std::to_string(round);
  if (acquisition) {
    mouse = std::make_shared<podsim::Emulated5730>();
    mouse->SetSilent(silent);
    device = podsim::AddEmulatedDevice(mouse, serial);
  } else {
    rotor = std::make_shared<podsim::Emulated5790>();
    rotor->SetSilent(silent);
    device = podsim::AddEmulatedDevice(rotor, serial);
  }
  UnitSlot& slot = acquisition ? dialog.AcquisitionSlotForTesting() : dialog.DeprivationSlotForTesting();
  slot.Refresh();
  FTDI_USB_ConnectionList* list = slot.GetList();
  const int line = list->FindString(wxString::FromUTF8(device->GetDescription() + " - " + serial), true);
  Gap gap;
  if (line == wxNOT_FOUND) {
    std::fprintf(stderr, "bench: %s is not listed\n", serial.c_str());
    jex::ftdi::emulation::RemoveDevice(device);
    return gap;
  }
  RunEvents(0.1);
  {
    Heartbeat beat;
    RunEvents(0.1);
    list->SetSelection(line);
    wxCommandEvent chosen(wxEVT_LISTBOX, list->GetId());
    chosen.SetEventObject(list);
    chosen.SetInt(line);
    list->GetEventHandler()->ProcessEvent(chosen);
    // Until the slot and the settings panel it filled are done with the pod.
    const auto start = Clock::now();
    while ((slot.IsIdentifying() || PanelProcedures::AnyBusy()) && jex::bench::Milliseconds(start) < 60000)
      RunEvents(0.05);
    RunEvents(0.1);
    gap = {beat.Longest(), beat.LongestCpu()};
  }
  slot.Release();
  jex::ftdi::emulation::RemoveDevice(device);
  return gap;
}

}  // namespace

int main(int argc, char** argv) {
  return jex::bench::RunGuiBenchmark(argc, argv, [](bool quick) {
    // A refusal's message is answered at once: only the pick is timed.
    jex::modal::SetMessageBoxHandler([](const wxString&, const wxString&, long, wxWindow*) { return wxOK; });
    auto* dialog = new NewExperimentDialog(nullptr);
    dialog->Show();
    RunEvents(0.5);
    const int rounds = quick ? 1 : 5;
    for (bool acquisition : {true, false}) {
      for (bool silent : {false, true}) {
        Gap worst;
        for (int round = 0; round < rounds; ++round) {
          const Gap gap = Pick(*dialog, acquisition, silent, round);
          if (gap.wall > worst.wall) worst = gap;
        }
        const std::string name =
            std::string("pick_") + (acquisition ? "5730" : "5790") + (silent ? "_silent" : "_answering");
        Print(name + "_gui_longest_gap", worst.wall, "ms");
        Print(name + "_gui_cpu_in_gap", worst.cpu, "ms");
      }
    }
    dialog->Destroy();
    RunEvents(0.2);
    return 0;
  });
}
