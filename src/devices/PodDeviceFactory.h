// Builds the device class of a pod type code on a connection (null: the
// caller attaches one later): the class of its kind in the table of device
// kinds (PodKinds.h); none for 0; for any other code the generic device
// "Generic Pod" of the current command set, keeping the code. The device
// comes in its owner, which stops its threads before destroying it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/pod/PodDevice.h"

PodDevicePtr<> CreatePodDevice(int type, std::unique_ptr<IOConnection> connection = nullptr);
// The generic device of the legacy command set, "GenericLegacyPod".
PodDevicePtr<> CreateGenericLegacyPodDevice(std::unique_ptr<IOConnection> connection = nullptr);

// The baud rate the class of a pod type works at, from the table of kinds
// (250,000 for the acquisition unit, 19,200 for the deprivation unit); 0
// when the class has no rate of its own and keeps the one it was found at.
int32_t PodWorkingBaudRate(int type);
