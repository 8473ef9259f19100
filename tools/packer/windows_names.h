// What Windows lets a file or folder be called. The payload is made on
// Linux, which allows nearly any name; a name the installer cannot create
// must be refused when the payload is packed, not found out on a user's
// machine.
#pragma once

#include <string>

// Empty when Windows can hold the name (given in code page 1251); otherwise
// why not, as a phrase that follows the name in a message.
std::string WindowsNameProblem(const std::string& name);

// The upper-case form of a 1251 text as Windows compares names
// (UpperCase1251, payload/name_rules.h).
std::string FoldCase1251(const std::string& text);
