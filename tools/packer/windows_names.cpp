#include "tools/packer/windows_names.h"

#include "payload/name_rules.h"

namespace {

unsigned char UpperCase1251(unsigned char c) {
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

}  // namespace

std::string WindowsNameProblem(const std::string& name) {
  char c = 0;
  switch (WindowsNameFault(name.data(), name.size(), &c)) {
    case kNameFits:
      return "";
    case kNameControlCharacter:
      return "has a control character, which Windows does not allow in names";
    case kNameForbiddenCharacter:
      return std::string("has the character '") + c + "', which Windows does not allow in names";
    case kNameTrailingDot:
      return "ends with a dot, which Windows drops from names";
    case kNameTrailingSpace:
      return "ends with a space, which Windows drops from names";
    case kNameDevice:
      return "is a reserved device name on Windows";
  }
  return "";
}

std::string FoldCase1251(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = char(UpperCase1251(static_cast<unsigned char>(c)));
  return out;
}
