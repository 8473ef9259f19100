/*
 * Finds the first fault in one path part under Windows' naming rules and compares 1251 texts
 * without regard to case. WindowsNameFault tests the bytes, then the ending, then the device
 * names; SameNames1251 folds both texts through UpperCase1251. No state is kept between calls.
 */
#include "payload/name_rules.h"

#include <cstring>

namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// word must be given in capitals, as only text is folded.
bool SameAscii(const char* text, size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (AsciiUpper(text[i]) != word[i]) return false;
  return true;
}

// Device names stay devices whatever extension follows them ("nul.txt" is
// NUL), and Windows drops spaces before the dot when it looks them up.
bool IsReservedDeviceName(const char* name, size_t length) {
  // For "nul .txt" base stops at 4, the dot, then drops to 3 with the space, leaving "nul".
  size_t base = 0;
  while (base < length && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  if (SameAscii(name, base, "CON") || SameAscii(name, base, "PRN") || SameAscii(name, base, "AUX") ||
      SameAscii(name, base, "NUL"))
    return true;
  return base == 4 && (SameAscii(name, 3, "COM") || SameAscii(name, 3, "LPT")) && name[3] >= '1' &&
         name[3] <= '9';
}

}  // namespace

unsigned char UpperCase1251(unsigned char c) {
  // 0xE0 to 0xFF lie 0x20 above their capitals, as a to z do: 0xE0 gives 0xC0.
  if ((c >= 'a' && c <= 'z') || c >= 0xE0) return c - 0x20;
  switch (c) {
    case 0x83: return 0x81;  // ѓ
    case 0x90: return 0x80;  // ђ
    case 0x9A: return 0x8A;  // љ
    case 0x9C: return 0x8C;  // њ
    case 0x9D: return 0x8D;  // ќ
    case 0x9E: return 0x8E;  // ћ
    case 0x9F: return 0x8F;  // џ
    case 0xA2: return 0xA1;  // ў
    case 0xB3: return 0xB2;  // і
    case 0xB4: return 0xA5;  // ґ
    case 0xB8: return 0xA8;  // ё
    case 0xBA: return 0xAA;  // є
    case 0xBC: return 0xA3;  // ј
    case 0xBE: return 0xBD;  // ѕ
    case 0xBF: return 0xAF;  // ї
    default: return c;
  }
}

bool SameNames1251(const char* a, const char* b) {
  return SameNames1251(a, std::strlen(a), b, std::strlen(b));
}

bool SameNames1251(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength != bLength) return false;
  if (std::memcmp(a, b, aLength) == 0) return true;
  // Must follow the memcmp, which has already accepted identical texts that hold 0x98.
  if (std::memchr(a, 0x98, aLength) || std::memchr(b, 0x98, bLength)) return false;
  for (size_t i = 0; i < aLength; ++i)
    if (UpperCase1251((unsigned char)a[i]) != UpperCase1251((unsigned char)b[i])) return false;
  return true;
}

NameFault WindowsNameFault(const char* name, size_t length, char* character) {
  for (size_t i = 0; i < length; ++i) {
    // Unsigned, because where char is signed a Cyrillic letter would be negative and pass for a
    // control character.
    unsigned char c = static_cast<unsigned char>(name[i]);
    *character = name[i];
    // Comes before strchr, which would match a zero byte with its list's terminator.
    if (c < 0x20) return kNameControlCharacter;
    if (std::strchr("<>:\"/\\|?*", c)) return kNameForbiddenCharacter;
  }
  if (length > 0 && name[length - 1] == '.') return kNameTrailingDot;
  if (length > 0 && name[length - 1] == ' ') return kNameTrailingSpace;
  if (IsReservedDeviceName(name, length)) return kNameDevice;
  return kNameFits;
}
