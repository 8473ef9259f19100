// What an Install or Repair run leaves on the machine, how a scenario walks
// the installer through the folder page to get it, and how the scenario
// takes it all away again. Shared by the Install and Repair scenarios.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

extern const char kFolderSuffix[];  // "\Orvelstane\Vantorel"
extern const char kUninstallKey[];  // beneath HKLM
extern const char kRunKey[];        // beneath HKLM: the values of a run under way
// The file-type keys beneath HKEY_CLASSES_ROOT, in the installer's order.
extern const char* const kFileTypeKeys[5];

// ---------------------------------------------------------------- the system

// Windows Vista or later, as the installer asks (GetVersionEx major >= 6).
bool IsVistaOrLaterSystem();
// A shell folder's path (SHGetFolderPathA, current path); fails when none.
std::string ShellFolder(int csidl);
// An environment variable of the driver, which the installer inherits.
std::string EnvironmentValue(const char* name);
// The folders the installer offers by default.
std::string DefaultInstallDir();
std::string DefaultWorkDir();
// Where the two shortcuts go.
std::string DesktopShortcutPath();
std::string ProgramsShortcutPath();

// Names the row of a table of cases that the scenario is at; the steps of
// the helpers below carry it. Cleared by RequireNoInstallation.
void SetCase(const std::string& label);

// ---------------------------------------------------------------- cleanup

// Fails when an installation of ours is found: an uninstall entry in either
// registry view, a file-type key, a shortcut, the default folders, a
// Vantorel.exe still running. Removes, when the scenario ends, what an
// installation into the default folders would leave.
void RequireNoInstallation();
// When the scenario ends: ends every Vantorel.exe, deletes the shortcuts,
// the uninstall entry and the file-type keys in both views, and removes the
// folders that a run into these two folders creates (each from its first
// folder that does not exist yet).
void DeferRemoveInstallation(const std::string& installDir, const std::string& workDir);
// The outermost folder along path that does not exist (empty: it exists).
std::string FirstMissingFolder(const std::string& path);
// Deletes the shortcuts, the uninstall entry and the file-type keys (both
// views) at once, between the runs of one scenario; fails when it cannot.
void RemoveRegistrationAndShortcuts();

// ---------------------------------------------------------------- the pages

// Sets an edit's text from outside (WM_SETTEXT, marshalled by the system).
void SetEditText(HWND dialog, int id, const std::string& text);
// Clicks a check box until it shows the state.
void SetCheck(HWND dialog, int id, bool checked);
// From the mode page: marks the mode's radio button (IDC_MODE_INSTALL or
// IDC_MODE_REPAIR) and presses "Далее >"; returns the folder page.
HWND OpenFolderPage(const Process& setup, int modeButton);
// Presses "Далее >" on the folder page; returns the progress page. With
// foreignFolder given, Install's question for that folder (it holds files
// and no installation of ours) comes first and is answered Yes.
HWND GoOnToProgress(const Process& setup, HWND folderPage, const std::string& foreignFolder = "");
// Install's question before it writes into a folder that holds files and no
// installation of ours: its caption, and its text for the folder.
extern const char kForeignFolderCaption[];
std::string ForeignFolderQuestion(const std::string& folder);
// Waits for that question, checks its text and its buttons (Yes and No
// alone), and presses answer.
void AnswerForeignFolderQuestion(const Process& setup, const std::string& folder, int answer);
// Waits for the worker's end: IDC_PROGRESS_BUTTON reads "Готово". An error
// message fails the scenario with its text.
void WaitDone(const Process& setup, HWND progressPage);
// Sets the start box IDC_PROGRESS_START_APP, presses "Готово" and expects
// exit code 0.
void Finish(Process& setup, HWND progressPage, bool startApplication);
// A message box under "Ошибка" with this text and OK alone; presses OK and
// checks that the folder page stays, with no progress page.
void ExpectRefused(const Process& setup, HWND folderPage, const std::string& text);

struct InstallChoice {
  std::string installText;  // typed into IDC_FOLDER_INSTALL_EDIT; empty: the page's default stays
  std::string workText;     // typed into IDC_FOLDER_WORK_EDIT; empty: the page's default stays
  bool desktopLink;
  bool programsLink;
  bool startApplication;
};
// One Install from the start of the installer to its end after "Готово";
// returns the install date text of the run's start (see ExpectRegistration).
// exe: a variant of the installer instead of the one under test.
std::string InstallThroughPages(const InstallChoice& choice, const std::vector<std::string>& environment,
                                const std::string& exe = std::string());

// ---------------------------------------------------------------- the application

// Environment entries that make Vantorel.exe write its report to the file
// and end by itself.
std::vector<std::string> ApplicationReportEnvironment(const std::string& reportPath);
// The report's "key=value" lines; fails when it does not come.
std::map<std::string, std::string> WaitApplicationReport(const std::string& reportPath);
// Fails when the report appears or a Vantorel.exe runs.
void ExpectApplicationNotStarted(const std::string& reportPath);
// The report's install_dir, work_dir and status=complete.
void ExpectApplicationReport(const std::map<std::string, std::string>& report, const std::string& installDir,
                             const std::string& workDir);
// Ends every running Vantorel.exe; returns how many there were.
int EndRunningApplications();

// ---------------------------------------------------------------- what was left

// Every file of the staged payload, byte-identical, beneath its folder.
void ExpectPayloadInstalled(const std::string& installDir, const std::string& workDir);
// The same for a payload staged elsewhere (an installer variant's).
void ExpectPayloadInstalled(const std::string& installDir, const std::string& workDir, const std::string& stagedApp,
                            const std::string& stagedWork);
// Paths relative to the staged folder, e.g. "docs\guide.txt"; fails when
// there is none (ListFilesBeneath, tests/support/machine.h, for any folder).
std::vector<std::string> PayloadFiles(const std::string& stagedFolder);
std::string WorkpathText(const std::string& installDir);
// The workpath file holds exactly this text.
void ExpectWorkpath(const std::string& installDir, const std::string& expected);
// The longest folders the installer accepts for the staged payload.
size_t InstallFolderLimit();
size_t WorkFolderLimit();
// The folder page's refusal of a folder too long for the payload, under
// the name of its field ("Папка установки", "Рабочая папка"), the noun in
// the form Russian takes after the count.
std::string TooLongText(const char* field, const std::string& folder, size_t limit);
// The longest registered install folder that Repair takes: the payload's
// paths must fit, the registry's texts are not written again.
size_t RepairFolderLimit();

struct ExpectedEntry {
  std::string installDir;
  bool desktopValue;   // "TableShortcut" written
  bool programsValue;  // "PanelShortcut" written
  // The installer whose payload the entry's size counts; empty: the one
  // under test.
  std::string installer;
};
// The uninstall entry with every value in the native view (and on a 64-bit
// system not in the 32-bit mirror), and the five file-type keys.
void ExpectRegistration(const ExpectedEntry& expected, const std::string& dateBefore);
// The install date text for now, as the installer writes it.
std::string InstallDateNow();
// The shortcut, read back through the shell link object.
void ExpectShortcut(const std::string& linkPath, const std::string& installDir);
// A copy of the shortcut and of what it must hold, for lnkinfo on the Linux
// side (see check_shortcuts.sh); nothing when no copies folder was given.
void KeepShortcutCopy(const char* label, const std::string& linkPath, const std::string& installDir);
// Deletes a copy that an earlier run left, so that a run that makes none
// cannot pass on it.
void DropShortcutCopy(const char* label);

// Every value of a key (name -> type and bytes), to compare before and after.
typedef std::map<std::string, std::string> KeyValues;
KeyValues ReadKeyValues(HKEY root, const char* key, REGSAM view);
// The uninstall entry's and the file-type keys' values, keyed by key name.
std::map<std::string, KeyValues> SnapshotRegistration();

// ---------------------------------------------------------------- images of the machine

// Everything an installation can touch, to compare before and after: every
// file beneath a folder (byte for byte), the uninstall entry, the file-type
// keys and the values of a run under way (HKLM\Software\Orvelstane\Vantorel)
// in both registry views, and both shortcuts. Folders are not in it: a run
// that does not stand may keep the folders it made.
typedef std::map<std::string, std::string> Image;
Image TakeImage(const std::string& folder);
// Fails, naming every difference, when after is not before.
void ExpectImage(const Image& before, const Image& after, const char* what);

// Gives every program file but the two programs (and, with workData, the
// work data) a content of its own: a run that wrote the payload again
// instead of putting the files back would show. The work data stays what
// the application can read, with hosts of its own.
void MarkInstallation(const std::string& installDir, const std::string& workDir, bool workData);
