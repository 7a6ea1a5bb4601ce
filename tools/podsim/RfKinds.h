// The wireless receiver as kinds of emulated FTDI devices: "5463-na" (device
// type 17) and "5463-eu" (25), each with the demonstration pods of its band
// (MakeDemoReceiver), for JEX_EMULATED_DEVICES such as "5463-na".
#pragma once

namespace podsim {

void RegisterRfKinds();

}  // namespace podsim
