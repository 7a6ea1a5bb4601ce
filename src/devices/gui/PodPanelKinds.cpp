#include "devices/gui/PodPanelKinds.h"

#include <algorithm>
#include <wx/window.h>

#include "devices/rf/RfPodTypes.h"
#include "devices/rf/gui/p5463_SettingsPanel.h"
#include "devices/rf/p5463.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"

namespace {

// A panel with the standard construction, named as the kind's panel is, and
// then given the device with its SetDevice.
template <typename Panel, typename Device>
PodControlPanel* MakeWithSetDevice(wxWindow* parent, PodDevice* device, const char* name) {
  auto* unit = dynamic_cast<Device*>(device);
  if (!unit) return nullptr;
  auto* panel = new Panel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
  panel->SetDevice(unit);
  return panel;
}

PodControlPanel* MakeTamselPanel(wxWindow* parent, PodDevice* device) {
  return MakeWithSetDevice<Tamsel_1740_SettingsPanel, Tamsel1740>(parent, device, "Tamsel_1740_SettingsPanel");
}

PodControlPanel* MakeRotavexPanel(wxWindow* parent, PodDevice* device) {
  return MakeWithSetDevice<RotavexSettingsPanel, Rotavex>(parent, device, "RotavexSettingsPanel");
}

PodControlPanel* MakeReceiverPanel(wxWindow* parent, PodDevice* device) {
  auto* receiver = dynamic_cast<p5463*>(device);
  if (!receiver) return nullptr;
  auto* panel = new p5463_SettingsPanel(parent, "Wireless EEG/EMG/BIO Settings Panel");
  panel->SetDevice(receiver);
  return panel;
}

constexpr PodPanelKindDescriptor kPanels[] = {
    {Tamsel1740::kDeviceType, &MakeTamselPanel},
    {Rotavex::kDeviceType, &MakeRotavexPanel},
    {kRfReceiverTypeNA, &MakeReceiverPanel},
    {kRfReceiverTypeEU, &MakeReceiverPanel},
};

}  // namespace

std::span<const PodPanelKindDescriptor> PodPanelKinds() { return kPanels; }

const PodPanelKindDescriptor* FindPodPanelKind(int type) {
  const auto found = std::find_if(std::begin(kPanels), std::end(kPanels),
                                  [type](const PodPanelKindDescriptor& kind) { return kind.type == type; });
  return found == std::end(kPanels) ? nullptr : found;
}
