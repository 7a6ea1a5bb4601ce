/*
 * Maps pod type codes to panel builders and looks them up, beside the device-kind table. Each
 * builder first checks with dynamic_cast that the device is of its class and returns null
 * otherwise, so the caller falls back to the blank panel when a type code and class disagree. Two
 * templates cover the two constructor shapes the panels have, and both hand the device over with
 * SetDevice. The preamp panel needs one more AttachDevice call after that.
 */
#include "devices/gui/PodPanelKinds.h"

#include <algorithm>
#include <wx/window.h>

#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "devices/preamp/gui/BiasSetterDAC_2610P_SettingsPanel.h"
#include "devices/preamp/gui/p5310_SettingsPanel.h"
#include "devices/preamp/gui/p5900_ControlPanel.h"
#include "devices/preamp/p5310.h"
#include "devices/preamp/p5900.h"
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
  // The null return comes before any window is created, so a mismatched device leaves nothing to
  // destroy.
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

// Panels that take the parent and their name only, then the device.
template <typename Panel, typename Device>
PodControlPanel* MakeNamed(wxWindow* parent, PodDevice* device, const char* name) {
  auto* pod = dynamic_cast<Device*>(device);
  if (!pod) return nullptr;
  auto* panel = new Panel(parent, name);
  panel->SetDevice(pod);
  return panel;
}

PodControlPanel* MakePreampPanel(wxWindow* parent, PodDevice* device) {
  auto* panel = MakeNamed<p5310_SettingsPanel, p5310>(parent, device, "p5310_SettingsPanel");
  // AttachDevice runs only after SetDevice. The cast is null when MakeNamed refused the device,
  // which skips the call.
  if (auto* settings = dynamic_cast<p5310_SettingsPanel*>(panel)) settings->AttachDevice();
  return panel;
}

PodControlPanel* MakeBiasSetterPanel(wxWindow* parent, PodDevice* device) {
  return MakeNamed<BiasSetterDAC_2610P_SettingsPanel, BiasSetterDAC_2610P>(parent, device,
                                                                           "BiasSetterDAC_2610P_SettingsPanel");
}

PodControlPanel* MakePrototypePanel(wxWindow* parent, PodDevice* device) {
  return MakeNamed<p5900_ControlPanel, p5900>(parent, device, "p5900_ControlPanel");
}

PodControlPanel* MakeReceiverPanel(wxWindow* parent, PodDevice* device) {
  // This panel's name is a description rather than its class name, unlike the other entries.
  return MakeNamed<p5463_SettingsPanel, p5463>(parent, device, "Wireless EEG/EMG/BIO Settings Panel");
}

// ZENTH_POD has no entry, so its type gets the blank panel.
constexpr PodPanelKindDescriptor kPanels[] = {
    {Tamsel1740::kDeviceType, &MakeTamselPanel}, {p5310::kDeviceType, &MakePreampPanel},
    {Rotavex::kDeviceType, &MakeRotavexPanel},   {BiasSetterDAC_2610P::kDeviceType, &MakeBiasSetterPanel},
    {p5900::kDeviceType, &MakePrototypePanel},   {kRfReceiverTypeNA, &MakeReceiverPanel},
    {kRfReceiverTypeEU, &MakeReceiverPanel},
};

}  // namespace

std::span<const PodPanelKindDescriptor> PodPanelKinds() { return kPanels; }

const PodPanelKindDescriptor* FindPodPanelKind(int type) {
  const auto found = std::find_if(std::begin(kPanels), std::end(kPanels),
                                  [type](const PodPanelKindDescriptor& kind) { return kind.type == type; });
  // This is a linear search that returns null on a miss. If a code appeared twice, the first entry
  // would win.
  return found == std::end(kPanels) ? nullptr : found;
}
