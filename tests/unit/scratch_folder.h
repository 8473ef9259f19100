// Scratch folders below C:\ of the prefix for the folder-creation tests,
// named after the test and the process so that runs never meet, and
// removed with everything in them.
#pragma once

#include <string>

#include "tests/support/machine.h"

// "C:\vantorel_<tag>_<process id>"; not created.
std::string ScratchFolderPath(const char* tag);

