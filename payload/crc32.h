// The checksum of the payload's containers, computed by the packer and
// checked by the installer before it writes anything.
//
// CRC-32 (the polynomial of zlib, PNG and Ethernet) because what it has to
// catch is damage, not an attacker: a download cut short, a bad sector, a
// flipped bit. It finds every error of up to 32 bits in a row and any other
// with a chance of 1 in 4 billion of missing it, and it costs a fraction of
// the time the files take to write. Anyone able to change the installer can
// recompute it; protecting against that is the signature's task.
#pragma once

#include <cstddef>
#include <cstdint>

// crc: the value over the bytes before these (0 to start), so that a
// stream can be summed piece by piece.
uint32_t Crc32(const void* bytes, size_t length, uint32_t crc = 0);
