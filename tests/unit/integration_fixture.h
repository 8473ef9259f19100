// Helpers shared by the tests of the shortcuts and the registry entries: the
// installer state as WinMain leaves it, and removal of what a test made in
// the prefix's registry and file system.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/machine.h"

// g_is64BitOs from the native processor architecture, as WinMain sets it.
void SetArchitectureAsWinMain();

// The registry view the installer writes to: the 64-bit one on 64-bit
// Windows, the only one otherwise.
REGSAM InstallerView();

// Wine's version setting "winxp" (major version 5).
bool SystemIsXp();

