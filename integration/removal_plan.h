// What Remove takes away, decided from the record alone before anything is
// touched: the union of the uninstaller's embedded list and the
// installation log, the installer's own files beside them, the kept files a
// run ended by force may have left, and the folders of them all (removed
// later only when empty and not a link). Nothing else is ever named. Plain
// C++, so that the host tests check the rules; integration/removal.h acts on
// the plan.
#pragma once

#include <string>
#include <vector>

#include "integration/installation_log.h"

struct RootedPath {
  bool inWorkFolder;         // below the work folder, else below the install folder
  std::string relativePath;  // as in the log
};

// The files an earlier run left in a work folder the latest one no longer
// uses, and their folders (deepest first).
struct EarlierWorkPlan {
  std::string folder;
  std::vector<RootedPath> files;    // below folder (inWorkFolder set)
  std::vector<RootedPath> folders;
};

struct RemovalPlan {
  // Files, each with its kept names (KeptFileNames) beside it.
  std::vector<RootedPath> files;
  // The record in the install folder ("workpath", the log): deleted last,
  // once nothing else stayed, so that a second run can still find the
  // installation.
  std::vector<RootedPath> recordFiles;
  // Folders of those files below their roots, deepest first.
  std::vector<RootedPath> folders;
  // The log's earlier work folders, each with its files and folders.
  std::vector<EarlierWorkPlan> earlierWork;
};

// Why the work folder that "workpath" names is not acted on, or kWorkFolderFine.
enum WorkFolderProblem {
  kWorkFolderFine,
  kWorkFolderUnknown,       // no usable "workpath"
  kWorkFolderNotAbsolute,   // not a drive path or a network path
  kWorkFolderDriveRoot,     // "C:\", "\\server\share"
  kWorkFolderSystem,        // the Windows folder or one beneath it
  kWorkFolderNotRecorded,   // the log names another work folder
};

// workDir: the folder "workpath" gives (empty when none); windowsDir: the
// system's Windows folder; logWorkDir: the log's work folder, empty without
// a log. All in their long canonical form.
WorkFolderProblem CheckWorkFolder(const char* workDir, const char* windowsDir, const char* logWorkDir);

// The plan for the embedded list and the log (log may be null). With
// withWorkFolder false nothing below the work folder is planned; the log's
// earlier work folders are planned as it has them (the caller leaves out
// those that CheckWorkFolder refuses).
RemovalPlan PlanRemoval(const std::vector<RootedPath>& embedded, const InstallationLog* log, bool withWorkFolder);

// The names a run gives a file it replaces, while it keeps it
// (payload/previous_files.h): "<path>.vantorel-old", then with a digit 1-9.
std::vector<std::string> KeptFileNames(const std::string& path);
