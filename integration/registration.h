// The uninstall entry and the file-type keys of an installation.
#pragma once

#include <windows.h>

#include <vector>

#include "integration/installation_log.h"
#include "integration/installation_record.h"

// Writes the uninstall entry (HKLM, 64-bit view on 64-bit Windows) and the
// .qvp / qvl / Applications\Vantorel.exe keys. Runs after CreateShortcuts,
// whose recorded paths it stores. installedBytes: what the program and work
// files of the run take, for the entry's EstimatedSize. False with
// g_errorText set on a failure; no failure stops the later keys.
bool RegisterInstallation(uint64_t installedBytes);

// The install date as the uninstall entry stores it: YYYYMMDD, zero-padded
// ("20260720" for 2026-07-20), the form Windows shows as a date. out holds
// at least 32 bytes.
void FormatInstallDate(const SYSTEMTIME& date, char* out);

// The uninstall entry's key (kUninstallKeyPath) is the record's.

// A text value of the uninstall entry, in the view RegisterInstallation
// writes, into out (MAX_PATH bytes, always terminated), read as
// ReadEntryPath reads it (a REG_EXPAND_SZ expanded); false when it is
// missing, not text or longer than 259 characters.
bool ReadUninstallText(const char* name, char* out);

// The uninstall entry exists, in the view RegisterInstallation writes.
bool InstallationRegistered();

// What is left of an installation whose files are gone, or of an Install
// that failed: the removal's rules (integration/removal.h) with nothing of
// the folders planned: the shortcuts that the entry records when they are
// ours, our file-type values (another program's put back, as the log has
// them), the entry. False when something stayed.
bool RemoveRegistration(const char* installDir);

// What each value of the file types (kFileTypeValues) holds before Install
// writes it, as the registry gives it: read once, before the shortcuts and
// the registration.
std::vector<PreviousValue> ReadFileTypeValues(REGSAM view);
// Of those, what the log records as what Remove must put back: all but what
// an installation of ours writes (an earlier one's value is not another
// program's).
std::vector<PreviousValue> OtherProgramsValues(const std::vector<PreviousValue>& before);
