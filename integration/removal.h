// Removal of an installation by its record, one piece of code for the demo
// uninstaller and for the installer's Remove when the uninstaller is gone:
// the planned files with their kept files, folders only when empty and not
// links, the recorded shortcuts only when they are ours, our file-type
// values with what another program had there put back, and the entry.
// Nothing is deleted or removed through a reparse point
// (payload/reparse_guard.h); what lies behind one stays, and the link is
// reported. The callers keep their own logic (questions, messages, order of
// the last steps).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "integration/installation_log.h"
#include "integration/removal_plan.h"
#include "integration/uninstall_entry.h"

struct RemovalReport {
  std::vector<std::string> failures;  // still there (in use, access denied): a second run may finish
  std::vector<std::string> links;     // reparse points met: not followed, what lies behind them stays
};

// The planned files below installDir and workDir (empty: none below it),
// each with its kept names; skip (may be empty) is left for the caller
// (the original Uninstall.exe, still running).
void RemovePlannedFiles(const std::vector<RootedPath>& files, const char* installDir, const char* workDir,
                        const char* skip, RemovalReport* report);

// The plan's folders, then workDir and installDir themselves, then the
// maker's folder above each that ends with the folder suffix; each only
// when it is empty and not a link.
void RemovePlannedFolders(const RemovalPlan& plan, const char* installDir, const char* workDir, RemovalReport* report);

// The entry's two shortcuts, each only when it is Vantorel.lnk in a shortcut
// folder of the installer's (IsOurShortcutPath), and the maker's menu folder
// when that leaves it empty.
void RemoveRecordedShortcuts(const UninstallEntry& entry, RemovalReport* report);

// Our values of the file-type keys, as far as they still hold what this
// installation wrote: each one the log has a previous record of gets its
// old data back, any other is deleted; a value another program has written
// since stays. Then every key of ours that is left empty, up to its top.
void RemoveFileTypeValues(const char* installDir, const InstallationLog* log, REGSAM view, RemovalReport* report);
