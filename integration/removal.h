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

#include "integration/recorded_installation.h"
#include "integration/removal_plan.h"

struct RemovalReport {
  std::vector<std::string> failures;  // still there (in use, access denied): a second run may finish
  std::vector<std::string> links;     // reparse points met: not followed, what lies behind them stays
};

// Everything of the installation but its folders and its record: the
// plan's files below the install, work and earlier work folders, each with
// its kept names (skip, which may be empty, is left for the caller: the
// original Uninstall.exe, still running); the entry's shortcuts when the
// entry is this installation's; our file-type values.
void RemoveInstallation(const RecordedInstallation& installation, const RemovalPlan& plan, const char* skip,
                        RemovalReport* report);

// Then, only when nothing stayed, so that a second run can still find what
// the first left: the record ("workpath", the log), once the folders it
// names are gone; and last of all the entry, so that a Remove ended by
// force stays listed until then. The callers' order:
//   RemoveInstallation, RemoveInstallationFolders (the install folder
//   stays, the record in it), RemoveInstallationRecord, the run journal
//   closed, RemoveInstallationFolders again, RemoveInstallationEntry.
void RemoveInstallationRecord(const RecordedInstallation& installation, const RemovalPlan& plan,
                              RemovalReport* report);
void RemoveInstallationEntry(const RecordedInstallation& installation, RemovalReport* report);

// The plan's folders, then the install, work and earlier work folders
// themselves, then the maker's folder above each that ends with the folder
// suffix; each only when it is empty and not a link.
void RemoveInstallationFolders(const RecordedInstallation& installation, const RemovalPlan& plan,
                               RemovalReport* report);

// Up to atMost lines of a list, each after a line break, then how many more.
std::string ListedLines(const std::vector<std::string>& lines, size_t atMost);

// What the removal leaves of the work data and why, for the final message:
// no usable "workpath", one that names a folder that cannot be the work
// folder or another than the log's, earlier work folders refused. Empty
// when there is nothing to say.
std::string WorkFolderNotes(const RecordedInstallation& installation, size_t listedAtMost);
