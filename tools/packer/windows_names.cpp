/*
 * Turns the verdict of the shared name rules into a message phrase, and folds a name's case byte
 * by byte, which keeps its length.
 */
#include "tools/packer/windows_names.h"

#include "payload/name_rules.h"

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
  // Where char is signed, the cast keeps bytes from 0x80 up, the Cyrillic letters among them, from
  // arriving as negative numbers.
  for (char& c : out) c = char(UpperCase1251(static_cast<unsigned char>(c)));
  return out;
}
