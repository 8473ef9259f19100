#include "payload/crc32.h"

#include "payload/container_format.h"

namespace {

struct Crc32Tables {
  // Eight tables: eight bytes per step, which runs several times as fast as
  // one byte per step and still needs no alignment.
  uint32_t t[8][256];
  constexpr Crc32Tables() : t() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
      for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
};

constexpr Crc32Tables kTables;

}  // namespace

uint32_t Crc32(const void* bytes, size_t length, uint32_t crc) {
  const uint32_t(&t)[8][256] = kTables.t;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  crc = ~crc;
  for (; length >= 8; length -= 8, p += 8) {
    uint32_t low = crc ^ PayloadRead32(p), high = PayloadRead32(p + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; length > 0; --length, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
