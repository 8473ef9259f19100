// The uninstall entry and the file-type keys of an installation.
#pragma once

#include <windows.h>

// Writes the uninstall entry (HKLM, 64-bit view on 64-bit Windows) and the
// .qvp / qvl / Applications\Vantorel.exe keys. Runs after CreateShortcuts,
// whose recorded paths it stores. False with g_errorText set on a failure;
// no failure stops the later keys.
bool RegisterInstallation();

// The install date as the uninstall entry stores it: year, month and day as
// plain decimal numbers run together ("2026720" for 2026-07-20). out holds
// at least 32 bytes.
void FormatInstallDate(const SYSTEMTIME& date, char* out);

// The uninstall entry under HKLM: written here, read back by the mode page.
extern const char kUninstallKeyPath[];
