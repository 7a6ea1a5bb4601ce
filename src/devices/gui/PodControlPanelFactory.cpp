/*
 * Looks up the device's known type in the panel table and builds that panel. It falls back to the
 * blank panel when there is no device, no entry, or the entry's builder refuses the device's
 * class.
 */
#include "devices/gui/PodControlPanelFactory.h"

#include "core/pod/PodDevice.h"
#include "core/pod/gui/PodControlPanel.h"
#include "devices/gui/PodPanelKinds.h"

PodControlPanel* CreatePodControlPanel(wxWindow* parent, PodDevice* device) {
  if (!parent) return nullptr;
  if (device) {
    if (const PodPanelKindDescriptor* kind = FindPodPanelKind(device->GetKnownDeviceType())) {
      if (PodControlPanel* panel = kind->make(parent, device)) return panel;
    }
  }
  return new BlankPodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                  "Unknown Device Configuration");
}
