// Fuzz target of the receiver's raw data decoder: a stream assignment and a
// run of packets of any content, decoded one after the other by one decoder
// whose clock the input moves.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes 0-15: the eight streams' pods (device type, pod id low byte; the id's
// high byte is 0); byte 16: which streams are in use (one bit each). Then
// packets: a byte choosing the id (odd: raw data 11, multiple of 4: 118,
// else a reply id), a byte of clock steps (tenths of a second), a length
// byte and that many bytes. Aborts when a rule of the decoder is broken: a
// sample outside the packet's transceiver or on a stream not in use, an
// infinite value, a signal strength outside its range, more samples than the
// packet can carry.
int FuzzRfDecoderInput(const uint8_t* data, size_t size);
