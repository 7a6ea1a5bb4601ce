// What a packet callback of a packet engine receives: the packet (or a
// time-out, resend or reopen notice), its status and the callback's context.
#pragma once

#include <cstdint>

#include "core/pod/PodPacket.h"

// Statuses of events and results of transactions.
constexpr int kPodOk = 0;
constexpr int kPodNoEngine = 1;           // transaction result: the device has no packet engine
constexpr int kPodUnknownCommand = 3;     // transaction result: the command name is not registered
constexpr int kPodNotConnected = 5;       // transaction result: no connection, or not connected
constexpr int kPodTimeout = static_cast<int>(0x80000001u);    // no reply after the resends
constexpr int kPodResent = static_cast<int>(0x80000003u);     // a resend was made; still waiting
constexpr int kPodReopened = static_cast<int>(0x80000004u);   // the connection was reopened

// Every command id; also the id of time-out notices of such handlers.
constexpr int kPodAnyId = -1;

class PodEvent {
 public:
  PodEvent() = default;
  PodEvent(uint16_t commandId, PodPacket* packet, int status, void* context)
      : packet(packet), status(status), commandId_(commandId), context_(context) {}

  // The packet's id; for time-out and resend notices the handler's id (0xFFFF
  // for an every-id handler); 3 for the reopen notice.
  uint16_t GetCommandId() const { return commandId_; }
  void* GetContext() const { return context_; }
  // A copy pointing at the same packet (valid only during the callback).
  PodEvent* Clone() const { return new PodEvent(*this); }

  void SetCommandId(uint16_t id) { commandId_ = id; }
  void SetContext(void* context) { context_ = context; }

  // The packet, valid only during the call; null for time-out and resend notices.
  PodPacket* packet = nullptr;
  int status = kPodOk;

 private:
  uint16_t commandId_ = kPodNoPacketId;
  void* context_ = nullptr;
};

using PodPacketCallback = void (*)(PodEvent* event);
