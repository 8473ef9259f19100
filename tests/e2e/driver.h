// The end-to-end driver: starts the real installer in the Wine prefix, works
// its pages through their windows the way a user would, and checks what it
// leaves on the machine. Scenario code uses only what this header offers.
//
// Every wait has a timeout. A failed wait or check ends the running scenario
// with one message naming the scenario, its current step and what was seen;
// the scenario's cleanups run all the same (Defer), and a still running
// installer is ended by the Process that started it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/support/caller.h"
#include "tests/support/machine.h"

// ---------------------------------------------------------------- scenarios

struct Scenario {
  const char* name;  // "group.what_it_shows"; the group selects it for a CTest entry
  void (*run)();
};

// Names the step that the scenario is at; failure messages quote it.
void Step(const char* format, ...);
// Ends the running scenario as failed.
[[noreturn]] void Fail(const char* format, ...);
// Ends the running scenario as not applicable here (e.g. a 64-bit registry
// view on a 32-bit system). Printed as SKIP with the reason; the CTest entry
// then shows as skipped.
[[noreturn]] void Skip(const char* format, ...);
// Checks and waits take their caller's place (tests/support/caller.h): one
// that fails names the line it was called from, the outermost one when a
// check calls another, so that a failing case of a table names itself.
class CheckCaller {
 public:
  explicit CheckCaller(const Caller& at);
  ~CheckCaller();
  CheckCaller(const CheckCaller&) = delete;
  CheckCaller& operator=(const CheckCaller&) = delete;

 private:
  bool outermost_;
};
// Runs when the scenario ends, passed or failed, latest first.
void Defer(std::function<void()> cleanup);
// printf into a std::string.
std::string Format(const char* format, ...);

// A path of the Linux build (CTest's arguments, the paths compiled into the
// driver) as Wine shows it: the Linux root is Z:, separators backslashes.
std::string WindowsPath(std::string buildPath);

// Paths of the programs under test, from the command line.
const std::string& InstallerPath();
// A program built beside the driver (the marker uninstaller, the canary).
std::string CompanionPath(const char* fileName);
// The staged payload the installer carries (--payload-app, --payload-work):
// its program files and its work data, to compare an installation with.
// Fail the scenario when they were not given.
const std::string& PayloadAppFolder();
const std::string& PayloadWorkFolder();
// A folder outside the prefix (--shortcut-copies) that receives copies of
// the shortcuts an installation made, for a parser on the Linux side; empty
// when not given.
const std::string& ShortcutCopiesFolder();

// ---------------------------------------------------------------- processes

// A started program, ended (TerminateProcess on its own handle) when this
// object goes away while it still runs, so a failed scenario leaves no
// installer behind.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept;
  ~Process();

  DWORD id() const { return info_.dwProcessId; }
  DWORD mainThreadId() const { return info_.dwThreadId; }
  HANDLE handle() const { return info_.hProcess; }
  bool Running() const;
  // Exit code once it has ended; fails the scenario after the timeout.
  DWORD WaitExit(DWORD timeoutMs);

 private:
  friend Process StartProgram(const std::string&, const std::vector<std::string>&, const std::string&,
                              const std::string&);
  PROCESS_INFORMATION info_ = {};
};

// Starts exe with the arguments (none by default). extraEnvironment holds
// "NAME=value" entries that replace or add to the driver's own environment;
// workingDir empty: the driver's.
Process StartProgram(const std::string& exe, const std::vector<std::string>& extraEnvironment = {},
                     const std::string& workingDir = "", const std::string& arguments = "");
// Starts the installer under test (InstallerPath unless exe is given).
Process StartInstaller(const std::vector<std::string>& extraEnvironment = {}, const std::string& exe = "");

// ---------------------------------------------------------------- windows

const DWORD kWaitMs = 15000;
// A whole installation run, with room for a loaded machine: a run itself
// takes about a second (the page is drawn at the screen's pace), but under
// load Wine's process starts and the shell's shortcuts can take many.
const DWORD kRunMs = 180000;

// Every page has this caption; a control that only that page has tells them apart.
extern const char kPageCaption[];
enum PageMarker { kModePage = IDC_MODE_NEXT, kFolderPage = IDC_FOLDER_NEXT, kProgressPage = IDC_PROGRESS_BUTTON };
const char* PageName(int marker);

// A visible top-level dialog of the process with the page caption and the
// control `marker`.
HWND WaitPage(const Process& process, int marker, DWORD timeoutMs = kWaitMs, Caller at = {});
// The page if it is there and visible now, else NULL.
HWND FindPage(const Process& process, int marker);
// A visible top-level dialog of the process with this caption and the
// message box's text control (id 0xFFFF).
HWND WaitMessageBox(const Process& process, const char* caption, DWORD timeoutMs = kWaitMs, Caller at = {});
HWND FindMessageBox(const Process& process, const char* caption);
// Waits until the window is gone or hidden.
void WaitHidden(HWND window, const char* what, DWORD timeoutMs = kWaitMs);
// Waits until the window is destroyed (hidden is not enough).
void WaitDestroyed(HWND window, const char* what, DWORD timeoutMs = kWaitMs);
// The shell's folder browser: a visible dialog of the process with a tree.
// Fails at once when an error box appears instead.
HWND WaitBrowser(const Process& process);

HWND Control(HWND dialog, int id);  // fails when the dialog has no such control
std::string Text(HWND dialog, int id);
std::string WindowText(HWND window);
bool Enabled(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Visible(HWND dialog, int id);
std::string MessageBoxText(HWND box);
// The message box's buttons that are there and visible (IDOK ... IDCONTINUE).
std::vector<int> MessageBoxButtons(HWND box);

// Presses a button as a click would (BM_CLICK, posted so that a message box
// that the press opens does not block the driver). Fails when the button is
// disabled or hidden, since a user could not press it then.
void Click(HWND dialog, int id, Caller at = {});
// Posts WM_COMMAND for id to the dialog, as the dialog manager does.
void Command(HWND dialog, int id);
// Posts WM_CLOSE to a window.
void Close(HWND window);
// Presses a message box button (IDOK, IDYES, IDNO ...); fails when the box
// has no such visible button.
void PressMessageBoxButton(HWND box, int id, Caller at = {});

// Posts WM_KEYDOWN and WM_KEYUP of the key to the focused window of the
// process's interface thread, the way a keyboard would reach its message
// loop (VK_TAB, VK_RETURN, VK_ESCAPE).
void PressKey(const Process& process, UINT key);
// The control that has the keyboard focus in the process's interface thread
// (NULL when none).
HWND FocusedWindow(const Process& process);
// Control id of the focused window when it is a child of dialog, else a
// description of where the focus is.
std::string DescribeFocus(const Process& process);
// Waits until control id of dialog has the focus.
void WaitFocus(const Process& process, HWND dialog, int id, DWORD timeoutMs = kWaitMs, Caller at = {});
// Waits until control id of dialog no longer has the focus.
void WaitFocusLeaves(const Process& process, HWND dialog, int id, DWORD timeoutMs = kWaitMs);
// Returns once the window's thread is back in its message loop: a sent
// WM_NULL is answered only where the thread takes messages, so what the
// thread was doing when this is called (a button's handler after its
// message box closed, say) has come to its end.
void Settle(HWND window);
// Returns once the dialog's thread has handled every message posted to it
// before this call (a key, a WM_CLOSE), judged by a check box of the dialog
// that is turned over and back by posted messages: "nothing came of it" is
// judged at a state, not after a pause. The box ends as it was.
void SettlePosted(HWND dialog, int checkBoxId);

// The installer's top-level windows, for failure messages.
std::string DescribeWindows(const Process& process);

// Checks that fail with a message that says what was expected and seen.
void ExpectText(HWND dialog, int id, const char* expected, Caller at = {});
void ExpectMessageBoxText(HWND box, const std::string& expected, Caller at = {});
void ExpectEnabled(HWND dialog, int id, bool expected, Caller at = {});
void ExpectChecked(HWND dialog, int id, bool expected, Caller at = {});
void ExpectFocus(const Process& process, HWND dialog, int id, Caller at = {});
// Waits until the button is checked (a posted click takes its turn).
void WaitChecked(HWND dialog, int id, DWORD timeoutMs = kWaitMs, Caller at = {});
// Marks a mode on the mode page, waits until it is checked, presses "Далее >".
void ChooseMode(HWND page, int modeId, Caller at = {});

// ---------------------------------------------------------------- test hold

// The test variants of the installer (never the shipped one) hold their run
// right after the first piece of a chosen file, until released, so
// a scenario acts while the run is in its middle rather than racing it:
//
//   TestHold hold;
//   Process setup = StartInstaller({TestHold::At(3)}, variant);
//   ... hold.WaitHeld(setup); act; hold.Release(); judge ...
//
// A TestHold made before the installer starts resets both events, so a
// stale one cannot pass for this run; going away, it releases the run.
class TestHold {
 public:
  TestHold();
  TestHold(const TestHold&) = delete;
  TestHold& operator=(const TestHold&) = delete;
  ~TestHold();

  // The environment entry that holds the run at its file fileIndex
  // (0-based, counting the program files and then the work data).
  static std::string At(int fileIndex);
  // The environment entry that holds the payload's check before it reads
  // anything, as slow media would: the pages then wait for its verdict.
  static std::string AtCheck();
  // Waits until the run is held; fails when the process ends first.
  void WaitHeld(const Process& process, DWORD timeoutMs = kRunMs);
  // Waits until the extraction has gone into the pause of the cancel
  // question; fails when the process ends first.
  void WaitPaused(const Process& process, DWORD timeoutMs = kRunMs);
  // Lets the run go on.
  void Release();

 private:
  HANDLE held_ = NULL;
  HANDLE release_ = NULL;
  HANDLE paused_ = NULL;
};

// ---------------------------------------------------------------- machine state

// Whether the driver's system is 64-bit (the driver is a 32-bit program).
bool Is64BitSystem();

// Registry views: on a 64-bit system a 32-bit program reaches the native
// view only with KEY_WOW64_64KEY; on a 32-bit system both flags are ignored.
// A view of 0 is the program's default (for keys that are not mirrored).
const REGSAM kView64 = KEY_WOW64_64KEY;
const REGSAM kView32 = KEY_WOW64_32KEY;
const char* ViewName(REGSAM view);

bool RegKeyExists(HKEY root, const char* key, REGSAM view);
// Creates the key as needed; fails the scenario when it cannot. type:
// REG_SZ or REG_EXPAND_SZ.
void RegWriteText(HKEY root, const char* key, const char* name, const std::string& value, REGSAM view,
                  DWORD type = REG_SZ);
// False when the key or the value is missing or not REG_SZ.
bool RegReadText(HKEY root, const char* key, const char* name, std::string* value, REGSAM view);
// FileExists, FolderExists, RemoveTree and DeleteKeyTree: tests/support/machine.h.

// Fails the scenario when the file cannot be read or written.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);
void CopyFileOrFail(const std::string& from, const std::string& to);
void MakeFolder(const std::string& path);  // with every folder above it
bool DeleteFileIfAny(const std::string& path);
// A new empty folder beneath the temporary folder, removed when the
// scenario ends. Its path has a space only where the temporary folder has one.
std::string ScratchFolder(const char* label);
// Waits until the file exists (written by another program).
bool WaitForFile(const std::string& path, DWORD timeoutMs);
