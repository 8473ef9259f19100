// An installation of Vantorel as its record shows it in a folder: the
// uninstall entry when it names the folder, the "workpath" file and the work
// folder it names, the installation log, the uninstaller. Read alike by the
// demo uninstaller, by the installer's Remove when the uninstaller is gone,
// and by the pages that must know whether a folder holds an installation of
// ours (Install asks first over a folder of someone else's, Repair refuses
// one).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "integration/installation_log.h"
#include "integration/removal_plan.h"
#include "integration/uninstall_entry.h"

struct RecordedInstallation {
  std::string installDir;  // long form
  // The folder "workpath" names, long form; empty when it is missing or
  // unusable, or when workFolderProblem says it is not to be acted on.
  std::string workDir;
  WorkFolderProblem workFolderProblem;
  std::string namedWorkDir;  // what "workpath" names, for the final text
  bool entryIsOurs;          // the entry's InstallLocation names installDir
  UninstallEntry entry;
  REGSAM view;
  bool hasWorkpath;
  bool hasUninstaller;  // Uninstall.exe in installDir
  bool hasLog;          // a log that could be read
  bool logDamaged;      // a log is there but refused
  // log.earlierWork holds, in long form, only the earlier work folders that
  // CheckWorkFolder takes; the others are named here.
  InstallationLog log;
  std::vector<std::string> refusedEarlierWork;
  // The folder is the one Run without installing writes into, and nothing
  // but its workpath is there: its files are no installation.
  bool runFolder;
};

// Reads what installDir holds of an installation. False when nothing shows
// one: neither a "workpath" file there (in Run's folder that alone is
// none), nor a log, nor an entry naming it, nor a Remove of it that was
// ended by force. resumedWorkDir: the work folder of such a Remove as its
// run recorded it (empty when there is none); it stands in for "workpath"
// when that is gone already.
bool ReadRecordedInstallation(const char* installDir, RecordedInstallation* installation,
                              const char* resumedWorkDir = "");

// The folder holds files of an installation of ours: "workpath", the log,
// or, when the uninstall entry names the folder, the Uninstall.exe it
// starts.
bool HoldsInstallationFiles(const RecordedInstallation& installation);

// The install folder the uninstall entry names, in its long form, when that
// folder holds files of an installation of ours; empty when there is no
// entry, its folder is gone or holds no installation of ours.
std::string RegisteredInstallationFolder();
