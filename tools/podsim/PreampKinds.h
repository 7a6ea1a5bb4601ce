// The preamplifier family as kinds of emulated FTDI devices, for
// JEX_EMULATED_DEVICES: "5310" (the preamplifier, 250,000 baud), "5900" (the
// high-voltage prototype, 19,200 baud), "2610P" (the bias setter, 9,600
// baud) and "zenth" (the sensor prototype, 19,200 baud).
#pragma once

namespace podsim {

void RegisterPreampKinds();

}  // namespace podsim
