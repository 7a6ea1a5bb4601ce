// The settings panels of the device kinds, keyed by the same type codes as
// the table of kinds (devices/PodKinds.h). A kind without an entry here gets
// the blank panel.
#pragma once

#include <cstdint>
#include <span>

class PodControlPanel;
class PodDevice;
class wxWindow;

struct PodPanelKindDescriptor {
  uint16_t type;
  // Builds the kind's panel as a child of the parent, attached to the device
  // (not owned); null when the device is not of the kind's class.
  PodControlPanel* (*make)(wxWindow* parent, PodDevice* device);
};

std::span<const PodPanelKindDescriptor> PodPanelKinds();
// The panel entry of a type code, or null.
const PodPanelKindDescriptor* FindPodPanelKind(int type);
