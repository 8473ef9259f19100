// The payload's Uninstall.exe as a user meets it after choosing Remove: its
// question and final message, answered like a user does, and its two
// processes (the starter in the install folder and the worker copy in the
// temporary folder), which are not the driver's children and are found by
// their windows. And the build's list of the files an installation writes,
// which Uninstall.exe embeds: the environment variable
// VANTOREL_E2E_FILE_LIST names it, lines "A\t<path>" beneath the install
// folder and "W\t<path>" beneath the work folder.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

// The uninstaller's texts.
extern const char kUninstallCaption[];      // "Удаление Vantorel"
extern const char kUninstallQuestion[];     // "Удалить Vantorel и все его компоненты?"
extern const char kUninstallDone[];         // "Vantorel удалён с компьютера."
extern const char kUninstallFoldersKept[];  // the line before the folders it had to keep
// The worker copy's folders below the temporary folder begin so.
extern const char kWorkerCopyPrefix[];

// ---------------------------------------------------------------- paths and lists

// Empty when the variable is not set.
std::string OptionalEnvironment(const char* name);
std::string ParentOf(const std::string& path);
// Equal as Windows compares paths of ASCII letters, a "\\?\" or
// "\\?\UNC\" prefix aside.
bool SamePath(const std::string& a, const std::string& b);

struct ListedFile {
  bool inWorkFolder;
  std::string relativePath;  // e.g. "docs\guide.txt"
};
// The build's list; fails the scenario when it is missing or broken.
const std::vector<ListedFile>& InstalledFiles();

// ---------------------------------------------------------------- other processes

std::vector<DWORD> ProcessesMatching(bool (*match)(const char* exeName));
bool IsApplication(const char* exeName);
bool IsUninstaller(const char* exeName);
// Ends what a failed scenario left running in the prefix: only programs of
// the payload, which nothing else in a test prefix runs.
void EndProcessesMatching(bool (*match)(const char* exeName));
bool WaitNoProcessMatching(bool (*match)(const char* exeName), DWORD timeoutMs);

// A process that the scenario did not start but waits for. Its handle is
// closed, and the process ended if it still runs, when the scenario ends.
class ForeignProcess {
 public:
  ForeignProcess(DWORD id, const char* what);

  DWORD id() const { return id_; }
  std::string ImagePath() const;
  DWORD WaitExit(DWORD timeoutMs) const;

 private:
  DWORD id_;
  const char* what_;
  std::shared_ptr<void> handle_;
};

// A visible message box with this caption from any process but notProcess
// (the driver shows none); *process receives its owner.
HWND WaitForeignMessageBox(const char* caption, DWORD notProcess, DWORD timeoutMs, DWORD* process);
bool AnyForeignMessageBox(const char* caption);

// The uninstaller's copies of itself: "Uninstall.exe" in the folders of
// their own that the starters made below the temporary folder.
std::vector<std::string> WorkerCopies();

// ---------------------------------------------------------------- Remove

struct Uninstallation {
  std::string reportPath;
  std::unique_ptr<ForeignProcess> starter;
};

// Starts the installer with the Remove action and waits for the question of
// the uninstaller it started, which must be installDir's Uninstall.exe. The
// installer must have ended by then: it does not wait for the uninstaller.
// environment: entries for the installer, which the uninstaller inherits.
HWND ChooseRemove(const std::string& installDir, Uninstallation* run,
                  const std::vector<std::string>& environment = std::vector<std::string>());
// The question of installDir's Uninstall.exe once something has started it;
// it must read expected. run->reportPath is the caller's to set.
HWND WaitUninstallerQuestion(const std::string& installDir, const char* expected, Uninstallation* run);
// Answers Yes and the final message; returns the final text. The worker
// ends with exitCode (1: something stayed, the final text says what).
std::string AnswerYes(HWND question, Uninstallation* run, DWORD exitCode = 0);
// The two halves: Yes, until the starter has ended (the worker goes on);
// then the worker's final message, answered, and the worker's end.
void AnswerYesToStarter(HWND question, Uninstallation* run);
std::string AnswerFinalMessage(Uninstallation* run, DWORD exitCode = 0);
