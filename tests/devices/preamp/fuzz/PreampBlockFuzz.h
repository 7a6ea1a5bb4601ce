// Fuzz target of the sample-block decoders of the preamplifier and the
// high-voltage prototype: blocks of any length and content, in any order,
// under any settings.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0: bit 0 picks the decoder (0 preamplifier, 1 prototype). Bytes 1-9
// (preamplifier): the system rate, each channel's desired rate (indexes up
// to 5, one past the table), zero offsets. The rest is a run of blocks, each
// a length byte and that many bytes (cut short at the end). Aborts when a
// rule of the decoders is broken: a value that is not a finite number, more
// values than samples, a reset report with samples other than zeroed ones,
// more gaps than the cap, or a block of a refused length that changed
// anything.
int FuzzPreampBlockInput(const uint8_t* data, size_t size);
