// What a packet callback of a packet engine receives: the packet (or a
// time-out, resend or reopen notice), its status and the callback's context.
#pragma once

#include <cstdint>

#include "core/pod/PodPacket.h"
#include "core/pod/PodResult.h"

// Every command id; also the id of time-out notices of such handlers.
constexpr int kPodAnyId = -1;

class PodEvent {
 public:
  PodEvent() = default;
  PodEvent(uint16_t commandId, PodPacket* packet, PodResult status, void* context)
      : packet(packet), status(status), commandId_(commandId), context_(context) {}

  // The packet's id; for time-out and resend notices the handler's id (0xFFFF
  // for an every-id handler); kPodReopenNoticeId for the reopen notice.
  uint16_t GetCommandId() const { return commandId_; }
  void* GetContext() const { return context_; }
  // A copy pointing at the same packet (valid only during the callback).
  PodEvent* Clone() const { return new PodEvent(*this); }

  void SetCommandId(uint16_t id) { commandId_ = id; }
  void SetContext(void* context) { context_ = context; }

  // The packet, valid only during the call; null for time-out and resend notices.
  PodPacket* packet = nullptr;
  // kPodOk for a packet, otherwise kPodTimeout, kPodResent or kPodReopened.
  PodResult status = kPodOk;

 private:
  uint16_t commandId_ = kPodNoPacketId;
  void* context_ = nullptr;
};

using PodPacketCallback = void (*)(PodEvent* event);
