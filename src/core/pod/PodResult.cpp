/*
 * Maps each PodResult to a short English text for logs and messages.
 */
#include "core/pod/PodResult.h"

const char* PodResultText(PodResult result) {
  switch (result) {
    case kPodOk: return "done";
    case kPodNoEngine: return "no packet engine";
    case kPodValueMismatch: return "values do not fit the command";
    case kPodUnknownCommand: return "command not registered";
    case kPodShortReply: return "reply shorter than expected";
    case kPodNotConnected: return "not connected";
    case kPodWrongThread: return "waited on the thread that delivers the reply";
    case kPodOutOfRange: return "a number the device does not take";
    case kPodCancelled: return "cancelled";
    case kPodTimeout: return "no reply after the resends";
    case kPodResent: return "resent, still waiting";
    case kPodReopened: return "connection reopened";
  }
  // Reached only for an int32 value that is none of the named codes, because every named case
  // returns.
  return "unknown result";
}
