// Texts in a payload are ANSI texts in code page 1251 (the installer runs on
// Russian Windows); the packing machine names its files in UTF-8.
#pragma once

#include <string>

bool IsValidUtf8(const std::string& text);

// False when the text holds a character that code page 1251 has no byte for.
bool Utf8ToCp1251(const std::string& utf8, std::string* cp1251);

// Every byte of 1251 that is in use has a character, so this only fails on
// the one unassigned byte (0x98); such a byte is shown as '?'.
std::string Cp1251ToUtf8(const std::string& cp1251);
