// Cutting received bytes into packets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pod/PodPacket.h"

// Called for every packet a scan takes, with the offset of its STX.
using PodPacketSink = void (*)(void* context, const PodPacket& packet, size_t frameStart);

// One pass over count received bytes. Good packets go to the sink in order;
// bad ones are dropped silently. Returns the keep position: the bytes before
// it are done with, those from it on must be kept for the next pass (an
// unfinished frame, or bytes no STX has followed yet).
//
// Text frames are taken between STX and ETX with at most 1023 characters of
// data and a matching checksum; a frame whose STX lies more than 2048 bytes
// back is given up. In the four-digit form id 11 is a binary block: its size
// field must be four hexadecimal digits below 2048, else the block is dropped
// up to its ETX at once; a good size waits until size + 3 bytes follow the ETX.
//
// `start` lets a pass skip bytes an earlier pass has already found to hold no
// frame start; `resume` (when given) receives where the next pass over the
// same bytes may start: the end when the scan finished outside a frame, else
// the keep position.
size_t ScanPodFrames(const uint8_t* data, size_t count, bool legacy, PodPacketSink sink, void* context,
                     size_t start = 0, size_t* resume = nullptr);
