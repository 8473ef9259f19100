// Removal of an installation by its record, one piece of code for the demo
// uninstaller and for the installer's Remove when the uninstaller is gone:
// the planned files with their kept files, folders only when empty and not
// links, the recorded shortcuts only when they are ours, our file-type
// values with what another program had there put back, and the entry.
// Nothing is deleted or removed through a reparse point
// (payload/reparse_guard.h); what lies behind one stays, and the link is
// reported. The callers keep their own questions and messages.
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

// What is left after RemoveInstallation, in an order a second run can
// resume from: the folders while the log still names them (the install
// folder stays, the record and the journal in it); only when nothing stayed,
// the record ("workpath", the log), the run journal closed and the folders
// this leaves empty; the entry last of all, so that a Remove ended by force
// stays listed until then; and the run forgotten, finished or left to a
// second run that the entry still lists. The maker's folder above each
// folder that ends with the folder suffix goes too; every folder only when
// it is empty and not a link.
void FinishRemoval(const RecordedInstallation& installation, const RemovalPlan& plan, bool is64BitOs,
                   RemovalReport* report);

// Up to atMost lines of a list, each after a line break, then how many more.
std::string ListedLines(const std::vector<std::string>& lines, size_t atMost);

// What the removal leaves of the work data and why, for the final message:
// no usable "workpath", one that names a folder that cannot be the work
// folder or another than the log's, earlier work folders refused. Empty
// when there is nothing to say.
std::string WorkFolderNotes(const RecordedInstallation& installation, size_t listedAtMost);
