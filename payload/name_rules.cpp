#include "payload/name_rules.h"

#include <cstring>

namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool SameAscii(const char* text, size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (AsciiUpper(text[i]) != word[i]) return false;
  return true;
}

// Device names stay devices whatever extension follows them ("nul.txt" is
// NUL), and Windows drops spaces before the dot when it looks them up.
bool IsReservedDeviceName(const char* name, size_t length) {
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

NameFault WindowsNameFault(const char* name, size_t length, char* character) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    *character = name[i];
    if (c < 0x20) return kNameControlCharacter;
    if (std::strchr("<>:\"/\\|?*", c)) return kNameForbiddenCharacter;
  }
  if (length > 0 && name[length - 1] == '.') return kNameTrailingDot;
  if (length > 0 && name[length - 1] == ' ') return kNameTrailingSpace;
  if (IsReservedDeviceName(name, length)) return kNameDevice;
  return kNameFits;
}
