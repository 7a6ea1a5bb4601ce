// Builds the settings panel of a device by the type code the device keeps,
// from the table of panels (PodPanelKinds.h), attached to the device; for a
// type without a panel of its own, a device not of its kind's class, and for
// no device, the blank panel "Unknown Device Configuration". The panel belongs to the
// parent window; the device stays the caller's (it must outlive the panel,
// or the panel be given null first).
#pragma once

class PodControlPanel;
class PodDevice;
class wxWindow;

// Null without a parent.
PodControlPanel* CreatePodControlPanel(wxWindow* parent, PodDevice* device);
