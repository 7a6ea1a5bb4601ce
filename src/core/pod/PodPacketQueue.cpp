/*
 * Instantiates the PodPacketQueue data store declared in its header.
 */
#include "core/pod/PodPacketQueue.h"

JEX_DATA_STORE_INSTANTIATE(PodPacketQueue);
