// The one result type of the pod layer: what a send-and-wait call returned,
// and the status a packet callback is handed. The numbers are kept as they
// are on the wire of the callers' conventions (0 done, the high codes for the
// engine's notices), so that logs and stored values read as before.
//
// Also the command ids that mean something to more than one layer.
#pragma once

#include <cstdint>

enum PodResult : int32_t {
  kPodOk = 0,              // done: a reply or a packet arrived
  kPodNoEngine = 1,        // the device has no packet engine
  kPodValueMismatch = 2,   // the values do not fit the command's signature; nothing was sent
  kPodUnknownCommand = 3,  // the command name is not registered (names are case-sensitive)
  kPodShortReply = 4,      // the reply was shorter than its signature; no value was written
  kPodNotConnected = 5,    // no connection, or not connected
  kPodWrongThread = 6,     // a wait on the thread that delivers the reply; refused, nothing was sent
  kPodOutOfRange = 7,      // a number the device does not take (a receiver stream above 7); nothing was sent
  kPodCancelled = 8,       // the waiting thread was cancelled (PodCancel.h); any reply is not taken
  kPodTimeout = static_cast<int32_t>(0x80000001u),   // no reply after the resends
  kPodResent = static_cast<int32_t>(0x80000003u),    // event status: a resend was made; still waiting
  kPodReopened = static_cast<int32_t>(0x80000004u),  // event status: the connection was reopened
};

// A short English text for logs and messages ("no reply after the resends");
// "unknown result" for a number that is none of the above.
const char* PodResultText(PodResult result);

// The unit gave no answer at all (no reply after the resends, or no
// connection to it): a window says it is not answering, not that it refused.
inline bool PodResultIsNoAnswer(PodResult result) { return result == kPodTimeout || result == kPodNotConnected; }

// Command id of a device's "Reset" report in the current command set; the
// packet engine gives its notice of a reopened link the same id, so that a
// handler of the report also hears of the reopened link.
inline constexpr uint16_t kPodResetId = 3;
inline constexpr uint16_t kPodReopenNoticeId = kPodResetId;
// Command id of "Ping" in both command sets.
inline constexpr uint16_t kPodPingId = 2;
