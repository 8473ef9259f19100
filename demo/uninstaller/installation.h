// Which installation this uninstaller belongs to: the one in the folder that
// holds the original Uninstall.exe. The uninstall entry is that
// installation's only when its "InstallLocation" names the same folder (both
// in their long form, so an 8.3 spelling is the same folder); an entry of
// another installation (a later one elsewhere) is left alone, and with it
// the shortcuts it records.
#pragma once

#include <windows.h>

#include <string>

#include "integration/installation_log.h"
#include "integration/removal_plan.h"
#include "integration/uninstall_entry.h"

struct Installation {
  std::string installDir;  // the folder of Uninstall.exe, long form
  // The folder "workpath" names, long form; empty when it is missing or
  // unusable, or when workFolderProblem says it is not to be acted on.
  std::string workDir;
  WorkFolderProblem workFolderProblem;
  std::string namedWorkDir;  // what "workpath" names, for the final text
  bool entryIsOurs;
  UninstallEntry entry;
  REGSAM view;
  bool hasLog;  // a log that could be read
  bool logDamaged;  // a log is there but refused
  InstallationLog log;
};

// False when nothing shows that the folder of originalExe holds an
// installation: neither a "workpath" file there, nor a log, nor an entry
// naming it.
bool FindInstallation(const char* originalExe, Installation* installation);
