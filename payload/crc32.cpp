#include "payload/crc32.h"

namespace {

struct Crc32Tables {
  // Four tables: four bytes per step, which runs several times as fast as
  // one byte per step and still needs no alignment.
  uint32_t t[4][256];
  constexpr Crc32Tables() : t() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
      for (int k = 1; k < 4; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
};

constexpr Crc32Tables kTables;

}  // namespace

uint32_t Crc32(const void* bytes, size_t length, uint32_t crc) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  crc = ~crc;
  for (; length >= 4; length -= 4, p += 4) {
    crc ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    crc = kTables.t[3][crc & 0xFF] ^ kTables.t[2][(crc >> 8) & 0xFF] ^ kTables.t[1][(crc >> 16) & 0xFF] ^
          kTables.t[0][crc >> 24];
  }
  for (; length > 0; --length, ++p) crc = kTables.t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
