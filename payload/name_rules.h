// What Windows lets one part of a path be called, for the packer (the
// payload's names, checked on the build machine) and the installer (the
// folders a user types) alike, and when two names are one. Plain C++ on
// code page 1251 texts, so that it compiles on both sides.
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

// Windows compares file and registry names without regard to case, one
// character with one: in code page 1251 the Latin and the Cyrillic letters
// (Ё and the Serbian, Macedonian, Ukrainian and Belarusian letters
// included) with their capitals, whatever the system's own code page
// (lstrcmpiA and CompareStringA would read the texts in that one instead).

// The capital of a 1251 letter; any other byte as it is.
unsigned char UpperCase1251(unsigned char c);

// Equal without regard to case. Byte 0x98, which 1251 leaves undefined, is
// no letter: a text holding it is none that 1251 can hold, and equals only
// its own bytes.
bool SameNames1251(const char* a, const char* b);
bool SameNames1251(const char* a, size_t aLength, const char* b, size_t bLength);
