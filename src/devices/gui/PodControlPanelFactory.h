// Builds the settings panel of a device by the type code the device keeps:
// the acquisition unit's (type 1) and the deprivation unit's (type 14)
// panels, attached to the device; for any other device, and for none, the
// blank panel "Unknown Device Configuration". The panel belongs to the
// parent window; the device stays the caller's (it must outlive the panel,
// or the panel be given null first).
#pragma once

class PodControlPanel;
class PodDevice;
class wxWindow;

// Null without a parent.
PodControlPanel* CreatePodControlPanel(wxWindow* parent, PodDevice* device);
