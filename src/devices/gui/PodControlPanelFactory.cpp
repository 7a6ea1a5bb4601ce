#include "devices/gui/PodControlPanelFactory.h"

#include "core/pod/gui/PodControlPanel.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"

namespace {

PodControlPanel* BlankPanel(wxWindow* parent) {
  return new BlankPodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                  "Unknown Device Configuration");
}

}  // namespace

PodControlPanel* CreatePodControlPanel(wxWindow* parent, PodDevice* device) {
  if (!parent) return nullptr;
  if (!device) return BlankPanel(parent);
  switch (device->GetKnownDeviceType()) {
    case Tamsel1740::kDeviceType:
      if (auto* unit = dynamic_cast<Tamsel1740*>(device)) {
        auto* panel = new Tamsel_1740_SettingsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                    wxTAB_TRAVERSAL, "Tamsel_1740_SettingsPanel");
        panel->SetDevice(unit);
        return panel;
      }
      break;
    case Rotavex::kDeviceType:
      if (auto* unit = dynamic_cast<Rotavex*>(device)) {
        auto* panel = new RotavexSettingsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                               "RotavexSettingsPanel");
        panel->SetDevice(unit);
        return panel;
      }
      break;
    default:
      break;
  }
  return BlankPanel(parent);
}
