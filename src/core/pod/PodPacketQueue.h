// The typed array of parsed packets waiting for dispatch.
#pragma once

#include "core/pod/PodPacket.h"
#include "core/util/DataStore.h"

JEX_DATA_STORE_RECORD(PodPacketQueue, PodPacket, "PodPacket");
