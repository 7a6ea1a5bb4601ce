// The commands the preamplifier and the high-voltage prototype share, with
// the same ids and signatures: sample rate, filters, DC type, gain, the DACs,
// the A/D reading, ground control, the DAC sine generator and the first
// generation's TTL lines (ids 100-114 and 118-127). Each class adds its own
// "GetOffset" (117), offsets (115, 116) and the rest of its table.
#pragma once

#include <span>

#include "core/pod/PodCommand.h"

std::span<const PodCommand> PreampFamilyCommands();
