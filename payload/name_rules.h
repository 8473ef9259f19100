// What Windows lets one part of a path be called, for the packer (the
// payload's names, checked on the build machine) and the installer (the
// folders a user types) alike. Plain C++ on code page 1251 texts, so that it
// compiles on both sides.
#pragma once

#include <cstddef>

enum NameFault {
  kNameFits,
  kNameControlCharacter,    // below 0x20
  kNameForbiddenCharacter,  // one of < > : " / \ | ? *
  kNameTrailingDot,         // Windows drops it: the name made is not the one given
  kNameTrailingSpace,       // likewise
  kNameDevice,              // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension
};

// The first fault of the name's length bytes; *character receives the
// offending byte for the two character faults.
NameFault WindowsNameFault(const char* name, size_t length, char* character);
