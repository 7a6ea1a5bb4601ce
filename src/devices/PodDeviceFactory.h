// Builds the device class of a pod type code, without a connection (the
// caller attaches one and owns the device):
//   1  the acquisition unit (Tamsel1740)
//   14 the deprivation unit (Rotavex)
//   0  none
//   any other: the generic device "Generic Pod" of the current command set,
//      keeping the type code. The classes of the preamplifier, bias setter,
//      prototype and wireless pods (types 8, 13, 15, 16, 17, 25) are not
//      part of this program yet; their pods get the generic device too.
#pragma once

#include <cstdint>

class PodDevice;

PodDevice* CreatePodDevice(int type);
// The generic device of the legacy command set, "GenericLegacyPod".
PodDevice* CreateGenericLegacyPodDevice();

// The baud rate the class of a pod type works at (250,000 for the
// acquisition unit, 19,200 for the deprivation unit); 0 when the class has
// no rate of its own and keeps the one it was found at.
int32_t PodWorkingBaudRate(int type);
