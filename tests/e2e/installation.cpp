// What an installation leaves, read back through the platform's own
// functions (the registry, the files, the shell link object), and the page
// steps that lead to one.
#include "tests/e2e/installation.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>

#include "tests/support/wide_text.h"

#include "payload/container_format.h"
#include "resources/resource_ids.h"

// Drives the installer through its pages and compares what it left in the registry, folders and
// shortcuts with expected values. A scenario starts with RequireNoInstallation, which also
// registers the cleanup, then calls InstallThroughPages or the single page steps, and then the
// Expect functions, which fail at the first mismatch they meet or, for images, with a list of
// differences. Registry values pass between these functions as strings whose first byte is the
// type. The label set by SetCase heads the step names, so a failure in a shared check names its
// case.
const char kFolderSuffix[] = "\\Orvelstane\\Vantorel";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
const char kRunKey[] = "Software\\Orvelstane\\Vantorel";
// The order matters: ExpectRegistration pairs these keys by index with its table of expected
// values.
const char* const kFileTypeKeys[5] = {
    ".qvp",
    ".qvp\\OpenWithList\\Vantorel.exe",
    "Applications\\Vantorel.exe\\shell\\open\\command",
    "qvl\\shell\\open\\command",
    "qvl\\DefaultIcon",
};

namespace {

const char kErrorCaption[] = "Ошибка";
const DWORD kPollMs = 20;

// The keys that a cleanup deletes whole: the file-type keys' tops.
const char* const kFileTypeRoots[] = {".qvp", "qvl", "Applications\\Vantorel.exe"};

// A 64-bit system keeps a separate 32-bit copy of parts of the registry, so checks and cleanups
// visit both views.
const REGSAM kBothViews[] = {kView64, kView32};

// The case of a table that the scenario is at; it heads every step named
// here, so that a failure in a shared check says which row it was.
std::string g_case;

// Puts the case label before the step: with the label "row 2" the step reads "row 2: wait for the
// mode page". A text beyond 2047 characters is cut.
void CaseStep(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Step("%s%s", g_case.empty() ? "" : (g_case + ": ").c_str(), text);
}

// The form in which ReadKeyValues returns a value: a type byte, then the data with its terminator.
// "1.3" becomes five bytes: 1, the three characters and a zero. A value stored without its
// terminator therefore compares as different.
std::string RegistryText(const std::string& text) { return std::string(1, (char)REG_SZ) + text + '\0'; }

std::string RegistryNumber(DWORD number) {
  // The number's bytes in memory order, as the registry stores them: 1 becomes 04 01 00 00 00, the
  // first byte being REG_DWORD.
  return std::string(1, (char)REG_DWORD) + std::string((const char*)&number, sizeof number);
}

// Turns such a string back into words for a failure message. A missing terminator is spelled out,
// since two texts could otherwise look alike in a message that says they differ.
std::string Describe(const std::string& value) {
  if (value.empty()) return "<nothing>";
  DWORD type = (unsigned char)value[0];
  std::string data = value.substr(1);
  if (type == REG_SZ) {
    bool terminated = !data.empty() && data.back() == '\0';
    if (terminated) data.pop_back();
    return Format("REG_SZ \"%s\"%s", data.c_str(), terminated ? "" : " (no terminator stored)");
  }
  if (type == REG_DWORD && data.size() == 4) return Format("REG_DWORD %lu", *(const DWORD*)data.data());
  return Format("type %lu, %u bytes", type, (unsigned)data.size());
}

// Compares in both directions: first each expected value must be there with the same type and
// data, then no value beyond them may exist. An empty expected set thus demands a key without
// values.
void CompareKey(const char* what, const KeyValues& seen, const KeyValues& expected) {
  for (const auto& value : expected) {
    auto found = seen.find(value.first);
    if (found == seen.end())
      Fail("%s has no value \"%s\" (expected %s)", what, value.first.c_str(), Describe(value.second).c_str());
    if (found->second != value.second)
      Fail("%s \"%s\" is %s, expected %s", what, value.first.c_str(), Describe(found->second).c_str(),
           Describe(value.second).c_str());
  }
  for (const auto& value : seen)
    if (!expected.count(value.first))
      Fail("%s has a value \"%s\" (%s) that it should not have", what, value.first.c_str(),
           Describe(value.second).c_str());
}

// A payload file's path beyond the folder, with the room for the suffix
// that a replaced file is kept under (".vantorel-old" and a digit).
size_t LongestTail(const std::string& stagedFolder) {
  // Thirteen characters and one digit make 14. A file "data\a.txt" of 10 characters then needs 1
  // for the backslash, 10 and 14, or 25 in all.
  const size_t kKeptSuffix = strlen(".vantorel-old") + 1;
  size_t longest = 0;
  for (const std::string& file : PayloadFiles(stagedFolder))
    longest = std::max(longest, 1 + file.size() + kKeptSuffix);
  return longest;
}

// Unlike WaitChecked, this waits for either state, which SetCheck needs for clearing a box.
void WaitCheck(HWND dialog, int id, bool checked) {
  DWORD start = GetTickCount();
  while (Checked(dialog, id) != checked) {
    if (GetTickCount() - start > kWaitMs)
      Fail("check box %d is still %s after %lu ms", id, checked ? "clear" : "ticked", kWaitMs);
    Sleep(kPollMs);
  }
}

// COM for the shell link object, for one check.
struct ComApartment {
  ComApartment() {
    // Fail throws, so after a failed start the destructor does not run and CoUninitialize stays
    // paired with a successful CoInitializeEx.
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) Fail("CoInitializeEx failed in the driver");
  }
  ~ComApartment() { CoUninitialize(); }
};

// A text value as the registry holds it (UTF-16), as the 1251 bytes that
// the ...A calls return on a Russian system: the same terminators, and a
// last odd byte as it is.
std::string StoredText(const BYTE* data, DWORD bytes) {
  // Whole UTF-16 units only; an odd last byte is left out here and added at the end.
  std::wstring wide((const WCHAR*)data, bytes / sizeof(WCHAR));
  std::string text;
  // Converts the pieces between zeros one by one and puts the zeros back, so the number of
  // terminators survives. For "ab" with one zero, the first pass adds "ab" and a zero and moves to
  // 3; the second finds nothing more, adds an empty piece and ends the loop.
  for (size_t at = 0; at <= wide.size();) {
    size_t zero = wide.find(L'\0', at);
    if (zero == std::wstring::npos) zero = wide.size();
    text += WideToText(wide.substr(at, zero - at));
    if (zero < wide.size()) text += '\0';
    at = zero + 1;
  }
  if (bytes % sizeof(WCHAR)) text += (char)data[bytes - 1];
  return text;
}

// Whether the system's ANSI code page holds the text exactly.
bool AnsiCodePageHolds(const std::string& text) {
  std::wstring wide = TextToWide(text);
  BOOL usedDefault = FALSE;
  // No output buffer is given, because only usedDefault is wanted. WC_NO_BEST_FIT_CHARS matters:
  // without it a character replaced by a similar one would count as held.
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, NULL, 0, NULL, &usedDefault);
  return !usedDefault;
}

// What could not be removed, as a list for a message; empty when all went.
std::string RemoveRegistrationAndShortcutsNow() {
  // Goes on after a failure and collects the names, so one stuck key does not keep the others from
  // being removed.
  std::string problems;
  // A run ended by force may have kept a shortcut aside.
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    for (const std::string& file : {link, link + ".vantorel-old"})
      if (!DeleteFileIfAny(file)) problems += " " + file;
  for (REGSAM view : kBothViews) {
    if (!DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      problems += Format(" HKLM\\%s (%s)", kUninstallKey, ViewName(view));
    for (const char* key : kFileTypeRoots)
      if (!DeleteKeyTree(HKEY_CLASSES_ROOT, key, view)) problems += Format(" HKCR\\%s (%s)", key, ViewName(view));
    // A run ended by force that the scenario did not settle would be
    // settled by the next scenario's installer.
    if (!DeleteKeyTree(HKEY_LOCAL_MACHINE, kRunKey, view)) problems += Format(" HKLM\\%s (%s)", kRunKey, ViewName(view));
  }
  return problems;
}

}  // namespace

// ---------------------------------------------------------------- the system

bool IsVistaOrLaterSystem() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // Version 6 is Vista; Windows XP reports 5.
  return version.dwMajorVersion >= 6;
}

std::string ShellFolder(int csidl) {
  WCHAR path[MAX_PATH] = L"";
  // S_FALSE, or an empty path, counts as no folder too; joining a file name to an empty path would
  // point somewhere else.
  if (SHGetFolderPathW(NULL, csidl, NULL, SHGFP_TYPE_CURRENT, path) != S_OK || !path[0])
    Fail("the shell has no folder for CSIDL %d", csidl);
  return WideToText(path);
}

std::string EnvironmentValue(const char* name) {
  // Room for the longest value Windows allows, 32767 characters and the terminator. Static,
  // because 64 KB is much for the stack; the text is copied out before the next call reuses it.
  static WCHAR value[32768];
  DWORD length = GetEnvironmentVariableW(TextToWide(name).c_str(), value, sizeof value / sizeof value[0]);
  // An empty variable also gives length 0 and fails here. A length at or above the buffer's size
  // means that the value did not fit.
  if (length == 0 || length >= sizeof value / sizeof value[0]) Fail("the driver has no environment variable %s", name);
  return WideToText(value);
}

std::string DefaultInstallDir() { return EnvironmentValue("PROGRAMFILES") + kFolderSuffix; }

std::string DefaultWorkDir() {
  // From Vista on the work data goes beneath the folder for all users; before that both parts
  // share the program folder, so callers must expect the two paths to be equal.
  return IsVistaOrLaterSystem() ? EnvironmentValue("ALLUSERSPROFILE") + kFolderSuffix : DefaultInstallDir();
}

std::string DesktopShortcutPath() { return ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\Vantorel.lnk"; }

std::string ProgramsShortcutPath() {
  // Only from Vista on does the shortcut sit in a subfolder of its own, which is why
  // DeferRemoveInstallation handles that folder there alone.
  return ShellFolder(CSIDL_COMMON_PROGRAMS) + (IsVistaOrLaterSystem() ? "\\Orvelstane" : "") + "\\Vantorel.lnk";
}

// ---------------------------------------------------------------- cleanup

void SetCase(const std::string& label) { g_case = label; }

// Call it before anything is installed. It clears the label left by an earlier scenario, then
// fails on any trace of an installation without removing it. The cleanup is registered last: a
// failed check leaves the found registration and folders in place, and FirstMissingFolder sees the
// default folders while they are absent.
void RequireNoInstallation() {
  g_case.clear();
  CaseStep("check that the prefix holds no installation");
  for (REGSAM view : kBothViews) {
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      Fail("HKLM\\%s exists in the %s before the scenario; the prefix is not clean", kUninstallKey, ViewName(view));
    for (const char* key : kFileTypeRoots)
      if (RegKeyExists(HKEY_CLASSES_ROOT, key, view))
        Fail("HKCR\\%s exists in the %s before the scenario; the prefix is not clean", key, ViewName(view));
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kRunKey, view))
      Fail("HKLM\\%s exists in the %s before the scenario: a run was left unfinished", kRunKey, ViewName(view));
  }
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    if (FileExists(link)) Fail("%s exists before the scenario; the prefix is not clean", link.c_str());
  if (EndRunningApplications() > 0) Fail("a Vantorel.exe was running before the scenario");
  for (const std::string& folder : {DefaultInstallDir(), DefaultWorkDir()})
    if (FolderExists(folder)) Fail("%s exists before the scenario; the prefix is not clean", folder.c_str());
  // An installer that goes wrong may install where it was not asked to;
  // the next scenario must not find that.
  DeferRemoveInstallation(DefaultInstallDir(), DefaultWorkDir());
}

// Returns the topmost part of the path that does not exist, or an empty string when the whole path
// does. For "C:\Program Files\Orvelstane\Vantorel" with only the first folder there, it gives
// "C:\Program Files\Orvelstane". Removing that takes away all that an installation creates on the
// path and leaves the folders from before. For "\\server\share\a" the search starts behind the
// server's name, so the first part tried is "\\server\share".
std::string FirstMissingFolder(const std::string& path) {
  // Past the drive ("C:\") or the server and share of a UNC path.
  size_t at = path.find('\\', path.compare(0, 2, "\\\\") == 0 ? path.find('\\', 2) + 1 : 3);
  for (;; at = path.find('\\', at + 1)) {
    std::string part = path.substr(0, at);
    if (GetFileAttributesW(TextToWide(part).c_str()) == INVALID_FILE_ATTRIBUTES) return part;
    if (at == std::string::npos) return "";
  }
}

void RemoveRegistrationAndShortcuts() {
  std::string problems = RemoveRegistrationAndShortcutsNow();
  if (!problems.empty()) Fail("cannot remove the earlier run's registration:%s", problems.c_str());
}

// Call it before the installer runs: the folders to delete are worked out now, from what is
// missing now. Called afterwards, it would find the folders present and leave them alone.
void DeferRemoveInstallation(const std::string& installDir, const std::string& workDir) {
  std::vector<std::string> folders = {FirstMissingFolder(installDir), FirstMissingFolder(workDir)};
  if (IsVistaOrLaterSystem())
    folders.push_back(FirstMissingFolder(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Orvelstane"));
  // The list is captured by copy, because the cleanup runs after this function has returned.
  Defer([folders] {
    std::string problems = RemoveRegistrationAndShortcutsNow();
    // Each folder gets up to 50 tries 100 ms apart, about 5 seconds. An empty entry stands for a
    // path that existed before and must stay.
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      // The application may still be closing its files.
      for (int attempt = 0; attempt < 50 && !RemoveTree(folder); ++attempt) Sleep(100);
      // What is on the disk decides, not the result of the last try; the path may also have become
      // a file.
      if (FolderExists(folder) || FileExists(folder)) problems += " " + folder;
    }
    if (!problems.empty()) Fail("cannot remove what the installation left:%s", problems.c_str());
  });
  // Runs first: a running application holds its folder.
  Defer([] { EndRunningApplications(); });
}

// ---------------------------------------------------------------- the pages

void SetEditText(HWND dialog, int id, const std::string& text) {
  DWORD_PTR result = 0;
  std::wstring wide = TextToWide(text);
  // Sent, not posted: the system copies the text into the other process only for a sent
  // WM_SETTEXT. ExpectText then reads it back, so a text that the control cut short fails here and
  // not in a later step.
  if (!SendMessageTimeoutW(Control(dialog, id), WM_SETTEXT, 0, (LPARAM)wide.c_str(), SMTO_ABORTIFHUNG, 5000, &result))
    Fail("no answer to WM_SETTEXT from control %d", id);
  ExpectText(dialog, id, text.c_str());
}

void SetCheck(HWND dialog, int id, bool checked) {
  // A click turns the box over, so it is pressed only when its state differs. The wait is needed
  // because the click is posted.
  if (Checked(dialog, id) != checked) Click(dialog, id);
  WaitCheck(dialog, id, checked);
}

HWND OpenFolderPage(const Process& setup, int modeButton) {
  CaseStep("wait for the mode page");
  HWND modePage = WaitPage(setup, kModePage);
  // For IDC_MODE_INSTALL nothing is pressed, so the page's own initial choice is what goes
  // forward. A page that opened with another choice would show up in the steps that follow.
  if (modeButton != IDC_MODE_INSTALL) {
    CaseStep("mark mode button %d", modeButton);
    Click(modePage, modeButton);
    WaitChecked(modePage, modeButton);
  }
  CaseStep("press \"Далее >\" on the mode page");
  Click(modePage, IDC_MODE_NEXT);
  HWND folderPage = WaitPage(setup, kFolderPage);
  // The folder page may appear before the old page is put away; waiting for both keeps later steps
  // from meeting two pages.
  WaitHidden(modePage, "the mode page");
  return folderPage;
}

// The same text as the pages' caption. WaitMessageBox still finds the question and not a page,
// because it also asks for the message box's text control.
const char kForeignFolderCaption[] = "Установка приложения Vantorel";

std::string ForeignFolderQuestion(const std::string& folder) {
  return "В папке\n" + folder +
         "\nуже есть файлы, и установленного Vantorel в ней нет. Файлы Vantorel заменят в ней файлы с теми же "
         "именами.\n\nУстановить Vantorel в эту папку?";
}

void AnswerForeignFolderQuestion(const Process& setup, const std::string& folder, int answer) {
  CaseStep("the question for %s, answered %s", folder.c_str(), answer == IDYES ? "Yes" : "No");
  HWND box = WaitMessageBox(setup, kForeignFolderCaption);
  std::string text = MessageBoxText(box), expected = ForeignFolderQuestion(folder);
  if (text != expected) Fail("the question reads\n\"%s\"\nexpected\n\"%s\"", text.c_str(), expected.c_str());
  // MessageBoxButtons returns rising ids, so Yes (6) and No (7) must be listed in this order.
  if (MessageBoxButtons(box) != std::vector<int>{IDYES, IDNO}) Fail("the question does not offer Yes and No alone");
  PressMessageBoxButton(box, answer);
  WaitHidden(box, "the question");
}

// With a foreign folder named, the question must appear and is answered Yes. Otherwise none is
// expected, and one that came up would hold the progress page back until the wait fails with a
// list of the windows.
HWND GoOnToProgress(const Process& setup, HWND folderPage, const std::string& foreignFolder) {
  CaseStep("press \"Далее >\" on the folder page");
  Click(folderPage, IDC_FOLDER_NEXT);
  if (!foreignFolder.empty()) AnswerForeignFolderQuestion(setup, foreignFolder, IDYES);
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND progress = FindPage(setup, kProgressPage)) return progress;
    // An error box would keep the page from ever changing, so its text is reported at once and not
    // after the full timeout.
    if (HWND box = FindMessageBox(setup, kErrorCaption))
      Fail("the folder page refused: \"%s\"", MessageBoxText(box).c_str());
    if (!setup.Running()) Fail("the installer ended after \"Далее >\" on the folder page");
    if (GetTickCount() - start > kWaitMs)
      Fail("no progress page after %lu ms; the installer's windows: %s", kWaitMs, DescribeWindows(setup).c_str());
    Sleep(kPollMs);
  }
}

void WaitDone(const Process& setup, HWND progressPage) {
  CaseStep("wait for the end of the run");
  DWORD start = GetTickCount();
  // The button's caption is the sign that the run is over. An error box or an ended installer
  // stops the wait early; otherwise it lasts up to kRunMs.
  while (Text(progressPage, IDC_PROGRESS_BUTTON) != "Готово") {
    if (HWND box = FindMessageBox(setup, kErrorCaption)) Fail("the run failed: \"%s\"", MessageBoxText(box).c_str());
    if (!setup.Running()) Fail("the installer ended before its run was done");
    if (GetTickCount() - start > kRunMs)
      Fail("IDC_PROGRESS_BUTTON still reads \"%s\" after %lu ms", Text(progressPage, IDC_PROGRESS_BUTTON).c_str(),
           kRunMs);
    Sleep(kPollMs);
  }
}

void Finish(Process& setup, HWND progressPage, bool startApplication) {
  CaseStep("%s the start box, press \"Готово\"", startApplication ? "tick" : "clear");
  // The box is set whichever state it starts in, and its new state is confirmed before the button
  // is pressed, because that press ends the installer.
  SetCheck(progressPage, IDC_PROGRESS_START_APP, startApplication);
  Click(progressPage, IDC_PROGRESS_BUTTON);
  DWORD code = setup.WaitExit(kWaitMs);
  if (code != 0) Fail("the installer ended with exit code %lu, expected 0", code);
}

// Checks the whole refusal: the exact text, OK as the sole button, the folder page as owner, and
// that the same page is still in use once the box is gone.
void ExpectRefused(const Process& setup, HWND folderPage, const std::string& text) {
  HWND box = WaitMessageBox(setup, kErrorCaption);
  std::string seen = MessageBoxText(box);
  if (seen != text) Fail("the message reads\n\"%s\"\nexpected\n\"%s\"", seen.c_str(), text.c_str());
  if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("the message box has other buttons than OK");
  // A message box disables its owner while it is up; with another owner the folder page could be
  // worked behind it.
  if (GetWindow(box, GW_OWNER) != folderPage) Fail("the message box is not owned by the folder page");
  PressMessageBoxButton(box, IDOK);
  WaitHidden(box, "the message box");
  // A page that went on regardless would have opened the progress page by
  // the time its thread is back in the message loop.
  Settle(folderPage);
  if (FindPage(setup, kProgressPage)) Fail("a progress page opened after the refusal");
  // The handle is compared, so a second folder page opened in place of the first one fails as
  // well.
  if (FindPage(setup, kFolderPage) != folderPage)
    Fail("the folder page is not shown after the refusal: %s", DescribeWindows(setup).c_str());
}

// Runs a complete installation and returns the date taken just before the run, which
// ExpectRegistration takes as dateBefore. It registers no cleanup, so DeferRemoveInstallation must
// come first when the chosen folders are not the default ones. If a step fails, the Process object
// ends the installer on the way out.
std::string InstallThroughPages(const InstallChoice& choice, const std::vector<std::string>& environment,
                                const std::string& exe) {
  Process setup = StartInstaller(environment, exe);
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  CaseStep("fill in the folder page");
  // An empty text leaves the page's own proposal in the field.
  if (!choice.installText.empty()) SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, choice.installText);
  if (!choice.workText.empty()) SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, choice.workText);
  SetCheck(folderPage, IDC_FOLDER_DESKTOP_LINK, choice.desktopLink);
  SetCheck(folderPage, IDC_FOLDER_PROGRAMS_LINK, choice.programsLink);
  // Taken before the press that starts the run: a date read afterwards could already be the next
  // day's.
  std::string date = InstallDateNow();
  HWND progressPage = GoOnToProgress(setup, folderPage);
  WaitDone(setup, progressPage);
  Finish(setup, progressPage, choice.startApplication);
  return date;
}

// ---------------------------------------------------------------- the application

void ExpectApplicationReport(const std::map<std::string, std::string>& report, const std::string& installDir,
                             const std::string& workDir) {
  const struct {
    const char* key;
    std::string expected;
  } kLines[] = {{"install_dir", installDir}, {"work_dir", workDir}, {"status", "complete"}};
  for (const auto& line : kLines) {
    auto found = report.find(line.key);
    // A missing line gets a text of its own, so it is reported like a wrong value and not confused
    // with an empty one.
    std::string seen = found == report.end() ? "<no line>" : found->second;
    if (seen != line.expected)
      Fail("the application reports %s=%s, expected %s", line.key, seen.c_str(), line.expected.c_str());
  }
}

std::vector<std::string> ApplicationReportEnvironment(const std::string& reportPath) {
  return {"VANTOREL_APP_REPORT=" + reportPath, "VANTOREL_APP_EXIT=1"};
}

std::map<std::string, std::string> WaitApplicationReport(const std::string& reportPath) {
  CaseStep("wait for the application's report");
  DWORD start = GetTickCount();
  for (;;) {
    if (FileExists(reportPath)) {
      std::string text = ReadWholeFile(reportPath);
      // The last line is "status"; until it is there the file is being written.
      if (text.find("status=") != std::string::npos && text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
        std::map<std::string, std::string> report;
        // The text is known to end in a line break, so the search for the next one succeeds for
        // each line.
        for (size_t at = 0; at < text.size();) {
          size_t end = text.find("\r\n", at);
          std::string line = text.substr(at, end - at);
          size_t equals = line.find('=');
          // Split at the first "=", so a value may hold more of them: "work_dir=C:\a=b" gives the
          // value "C:\a=b". A line without one is dropped.
          if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
          at = end + 2;
        }
        return report;
      }
    }
    if (GetTickCount() - start > kWaitMs) Fail("Vantorel.exe wrote no report to %s", reportPath.c_str());
    Sleep(kPollMs);
  }
}

void ExpectApplicationNotStarted(const std::string& reportPath) {
  CaseStep("check that Vantorel.exe was not started");
  // WinExec returns only when the new process runs, and the installer
  // ends after it: a started application is running now, or has already
  // written its report and ended.
  if (EndRunningApplications() > 0) Fail("Vantorel.exe was started");
  if (FileExists(reportPath)) Fail("Vantorel.exe was started: it wrote %s", reportPath.c_str());
}

// Ends the processes named Vantorel.exe, wherever they were started from, and returns how many it
// ended. It serves both as a cleanup and as a check, where a count above zero is the failure.
int EndRunningApplications() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) Fail("CreateToolhelp32Snapshot failed (error %lu)", GetLastError());
  int ended = 0;
  PROCESSENTRY32 entry = {};
  // Process32First fails unless the structure's size is set.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (_stricmp(entry.szExeFile, "Vantorel.exe") != 0) continue;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    // The process may have ended since the snapshot; it is then not counted.
    if (!process) continue;
    TerminateProcess(process, 0xDEAD);
    // TerminateProcess returns before the process is gone, and until then its files stay locked
    // against the removal that follows.
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
    ++ended;
  }
  CloseHandle(snapshot);
  return ended;
}

// ---------------------------------------------------------------- what was left

std::vector<std::string> PayloadFiles(const std::string& stagedFolder) {
  std::vector<std::string> files = ListFilesBeneath(stagedFolder);
  // An empty list would let the comparisons that loop over it pass without checking a single file.
  if (files.empty()) Fail("the staged payload folder %s holds no file", stagedFolder.c_str());
  return files;
}

void ExpectPayloadInstalled(const std::string& installDir, const std::string& workDir) {
  ExpectPayloadInstalled(installDir, workDir, PayloadAppFolder(), PayloadWorkFolder());
}

void ExpectPayloadInstalled(const std::string& installDir, const std::string& workDir, const std::string& stagedApp,
                            const std::string& stagedWork) {
  CaseStep("compare the installed files with the staged payload");
  const struct {
    const std::string& staged;
    const std::string& target;
  } kParts[] = {{stagedApp, installDir}, {stagedWork, workDir}};
  for (const auto& part : kParts) {
    // The loop follows the staged files, so additional files in the target, such as an
    // uninstaller, are not judged here.
    for (const std::string& file : PayloadFiles(part.staged)) {
      std::string installed = part.target + "\\" + file;
      if (!FileExists(installed)) Fail("%s is missing", installed.c_str());
      std::string want = ReadWholeFile(part.staged + "\\" + file);
      std::string got = ReadWholeFile(installed);
      if (got != want)
        Fail("%s differs from the payload's %s (%u bytes, expected %u)", installed.c_str(), file.c_str(),
             (unsigned)got.size(), (unsigned)want.size());
    }
  }
}

std::string WorkpathText(const std::string& installDir) { return ReadWholeFile(installDir + "\\workpath"); }

void ExpectWorkpath(const std::string& installDir, const std::string& expected) {
  CaseStep("the workpath file");
  std::string text = WorkpathText(installDir);
  // The message shows at most 300 characters of the file but gives its full size, which tells a
  // cut text from a short one.
  if (text != expected)
    Fail("workpath holds \"%s\"%s (%u bytes), expected \"%s\"", text.substr(0, 300).c_str(),
         text.size() > 300 ? "..." : "", (unsigned)text.size(), expected.c_str());
}

// A path has room for 259 characters besides its terminator (MAX_PATH is 260). With a longest tail
// of 25, which exceeds the 13 of "\Vantorel.exe" and the 9 of "\workpath", the folder may take
// 234.
size_t RepairFolderLimit() {
  // The program files, and the two names the installer itself joins to the
  // folder.
  return 259 - std::max({LongestTail(PayloadAppFolder()), strlen("\\Vantorel.exe"), strlen("\\workpath")});
}

// The noun follows the Russian rule for numbers: 1, 21 and 221 take "символа", while 11, 111 and
// 211 take "символов" despite their last digit.
std::string TooLongText(const char* field, const std::string& folder, size_t limit) {
  // "не более 221 символа", "не более 225 символов"
  const char* noun = limit % 10 == 1 && limit % 100 != 11 ? "символа" : "символов";
  return Format("%s:\nСлишком длинный путь к папке:\n%s\nДопустимо не более %u %s", field, folder.c_str(),
                (unsigned)limit, noun);
}

// The registry's open command takes 20 more than the folder.
size_t InstallFolderLimit() { return std::min<size_t>(239, RepairFolderLimit()); }

// The installer's own two names belong to the program folder, so here the staged work data alone
// sets the limit.
size_t WorkFolderLimit() { return 259 - LongestTail(PayloadWorkFolder()); }

std::string InstallDateNow() {
  SYSTEMTIME now;
  // The date is in UTC, not local time, and month and day have two digits, so the text is always
  // eight characters.
  GetSystemTime(&now);
  return Format("%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
}

// Reads all values of a key into the form that RegistryText and RegistryNumber build; the key's
// default value has the empty name. A missing key is a failure here, so callers that allow one ask
// RegKeyExists first.
KeyValues ReadKeyValues(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyExW(root, TextToWide(key).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
    Fail("the key %s is missing in the %s", key, ViewName(view));
  KeyValues values;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256];
    DWORD nameLength = sizeof name / sizeof name[0];
    // A value larger than this, or a name that does not fit its buffer, makes the call report an
    // error and fails the scenario instead of being cut.
    BYTE data[4096];
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    LONG status = RegEnumValueW(opened, index, name, &nameLength, NULL, &type, data, &dataLength);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) Fail("cannot enumerate the values of %s (error %ld)", key, status);
    std::string bytes((const char*)data, dataLength);
    // Only text types are converted from UTF-16; other data stays as its raw bytes, as
    // RegistryNumber lays them out.
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) bytes = StoredText(data, dataLength);
    values[WideToText(std::wstring(name, nameLength))] = std::string(1, (char)type) + bytes;
  }
  RegCloseKey(opened);
  return values;
}

// Covers the 64-bit view alone and needs all these keys to exist, so it suits a finished
// installation. TakeImage accepts missing keys and covers both views.
std::map<std::string, KeyValues> SnapshotRegistration() {
  std::map<std::string, KeyValues> snapshot;
  snapshot[kUninstallKey] = ReadKeyValues(HKEY_LOCAL_MACHINE, kUninstallKey, kView64);
  for (const char* key : kFileTypeKeys) snapshot[key] = ReadKeyValues(HKEY_CLASSES_ROOT, key, kView64);
  return snapshot;
}

// What the list of installed programs must show as the program's size:
// the files of both containers the installer under test carries (a maker's
// build may add Uninstall.exe to the staged folder), in kilobytes rounded
// up.
DWORD PayloadKilobytes(const std::string& installer) {
  // Loaded as data, so none of the installer's code runs and just its resources are read.
  HMODULE module = LoadLibraryExW(TextToWide(installer.empty() ? InstallerPath() : installer).c_str(), NULL,
                                  LOAD_LIBRARY_AS_DATAFILE);
  if (!module) Fail("cannot read the installer's resources (error %lu)", GetLastError());
  uint64_t bytes = 0;
  for (int id : {IDR_PAYLOAD_PROGRAM, IDR_PAYLOAD_WORK}) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"Binary");
    const void* container = found ? LockResource(LoadResource(module, found)) : NULL;
    DWORD size = found ? SizeofResource(module, found) : 0;
    // The order of the conditions matters: the size is compared with kPayloadCountBytes before
    // PayloadCount reads the container, and the entry table must fit before the loop below reads
    // entries.
    if (!container || size < kPayloadCountBytes || size < PayloadDataOffset(PayloadCount(container))) {
      // Released before Fail, which throws and would skip the call at the end.
      FreeLibrary(module);
      Fail("the installer has no whole payload resource %d", id);
    }
    for (uint32_t i = 0; i < PayloadCount(container); ++i) {
      PayloadEntry entry;
      PayloadReadEntry(container, i, &entry);
      bytes += entry.size;
    }
  }
  FreeLibrary(module);
  // Adding 1023 rounds up: 2048 bytes give 2 and 2049 bytes give 3.
  return DWORD((bytes + 1023) / 1024);
}

void ExpectRegistration(const ExpectedEntry& expected, const std::string& dateBefore) {
  CaseStep("the uninstall entry");
  const std::string& dir = expected.installDir;
  KeyValues seen = ReadKeyValues(HKEY_LOCAL_MACHINE, kUninstallKey, kView64);
  // A run across midnight (UTC) may write either date.
  std::string date = dateBefore;
  // Today's date is accepted only if the entry holds it; otherwise dateBefore stays expected, so
  // any third date fails.
  if (seen.count("InstallDate") && seen["InstallDate"] == RegistryText(InstallDateNow())) date = InstallDateNow();
  KeyValues want = {
      {"DisplayIcon", RegistryText("\"" + dir + "\\Vantorel.exe\"")},
      {"DisplayName", RegistryText("Орвелстейн Дравенлин")},
      {"DisplayVersion", RegistryText("1.3")},
      {"AppVersion", RegistryText("1.3")},
      {"InstallDate", RegistryText(date)},
      {"InstallLocation", RegistryText(dir)},
      {"NoModify", RegistryNumber(1)},
      {"NoRepair", RegistryNumber(1)},
      {"Publisher", RegistryText("ООО Орвелстейн")},
      {"UninstallString", RegistryText("\"" + dir + "\\Uninstall.exe\"")},
      {"Version", RegistryText("1.3")},
      {"EstimatedSize", RegistryNumber(PayloadKilobytes(expected.installer))},
  };
  // Without these flags the two values are absent from the expected set, and CompareKey then fails
  // if the entry has them.
  if (expected.desktopValue) want["TableShortcut"] = RegistryText(DesktopShortcutPath());
  if (expected.programsValue) want["PanelShortcut"] = RegistryText(ProgramsShortcutPath());
  CompareKey("the uninstall entry", seen, want);
  // Asked only on a 64-bit system: on a 32-bit one both views show the same key, and the entry
  // just checked would be found again.
  if (Is64BitSystem() && RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, kView32))
    Fail("the uninstall entry is in the 32-bit mirror too");

  CaseStep("the file-type keys");
  // Adds 20 characters to the folder: a quote, the 13 of "\Vantorel.exe", a quote, a space and the
  // 4 of the quoted %1. This is where InstallFolderLimit gets 239 from 259.
  std::string openCommand = "\"" + dir + "\\Vantorel.exe\" \"%1\"";
  // In the order of kFileTypeKeys. The empty second set still requires the key itself, because
  // ReadKeyValues fails when it is missing.
  const KeyValues kFileTypes[5] = {
      {{"", RegistryText("Applications\\Vantorel.exe")},
       {"Content Type", RegistryText("application/package")},
       {"PerceivedType", RegistryText("package")}},
      {},
      {{"", RegistryText(openCommand)}},
      {{"", RegistryText(openCommand)}},
      {{"", RegistryText(dir + "\\Vantorel.exe,0")}},
  };
  for (int i = 0; i < 5; ++i)
    CompareKey(Format("HKCR\\%s", kFileTypeKeys[i]).c_str(),
               ReadKeyValues(HKEY_CLASSES_ROOT, kFileTypeKeys[i], kView64), kFileTypes[i]);
}

void ExpectShortcut(const std::string& linkPath, const std::string& installDir) {
  CaseStep("read %s through the shell link object", linkPath.c_str());
  if (!FileExists(linkPath)) Fail("%s is missing", linkPath.c_str());
  // Declared before the interfaces are obtained, so CoUninitialize runs after both have been
  // released.
  ComApartment apartment;
  IShellLinkW* link = NULL;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)&link)))
    Fail("no shell link object");
  IPersistFile* file = NULL;
  HRESULT loaded = link->QueryInterface(IID_IPersistFile, (void**)&file);
  // Load is tried only if the interface was obtained; either failure ends up in "loaded" and is
  // reported after the releases.
  if (SUCCEEDED(loaded)) loaded = file->Load(TextToWide(linkPath).c_str(), STGM_READ);
  // Sentinels: a text that is not written shows as itself.
  WCHAR target[MAX_PATH] = L"<not written>", folder[MAX_PATH] = L"<not written>", icon[MAX_PATH] = L"<not written>",
        arguments[MAX_PATH] = L"<not written>", description[MAX_PATH] = L"<not written>";
  WCHAR listed[MAX_PATH] = L"<no ID list>";
  // Values that a good link does not have, so a call that writes nothing shows up as a mismatch.
  int iconIndex = -1, show = -1;
  WORD hotkey = 0xFFFF;
  if (SUCCEEDED(loaded)) {
    // SLGP_RAWPATH gives the path as it is stored, so a target saved with an environment variable
    // in it would not pass for the plain path.
    link->GetPath(target, MAX_PATH, NULL, SLGP_RAWPATH);
    LPITEMIDLIST idList = NULL;
    if (SUCCEEDED(link->GetIDList(&idList)) && idList && !SHGetPathFromIDListW(idList, listed))
      wcscpy(listed, L"<not a file system path>");
    CoTaskMemFree(idList);
    link->GetWorkingDirectory(folder, MAX_PATH);
    link->GetIconLocation(icon, MAX_PATH, &iconIndex);
    link->GetArguments(arguments, MAX_PATH);
    link->GetDescription(description, MAX_PATH);
    link->GetShowCmd(&show);
    link->GetHotkey(&hotkey);
  }
  // The interfaces are released before the first Fail that can follow, since its exception would
  // skip these calls.
  if (file) file->Release();
  link->Release();
  if (FAILED(loaded)) Fail("cannot load %s (0x%08lx)", linkPath.c_str(), (unsigned long)loaded);
  std::string program = installDir + "\\Vantorel.exe";
  // Wine's shell link keeps the target's plain path (the link's location
  // information) in the system's ANSI code page alone, where Windows adds
  // its UTF-16 form: a target that code page cannot hold (a Cyrillic folder
  // under code page 1252) reads back as "?" there whatever the installer
  // saved, and Wine's own shell then cannot start it. The ID list, the
  // shell's own record of the target, holds it exactly under Wine too; the
  // plain path is judged where it can be.
  const struct {
    const char* what;
    std::string seen;
    std::string expected;
    bool judged;
  } kFields[] = {
      {"target", WideToText(target), program, AnsiCodePageHolds(program)},
      {"target in the ID list", WideToText(listed), program, true},
      {"working folder", WideToText(folder), installDir, true},
      {"icon", Format("%s,%d", WideToText(icon).c_str(), iconIndex), program + ",0", true},
      {"arguments", WideToText(arguments), "", true},
      {"description", WideToText(description), "", true},
      {"show command", Format("%d", show), "1", true},
      {"hotkey", Format("%u", hotkey), "0", true},
  };
  for (const auto& field : kFields)
    if (field.judged && field.seen != field.expected)
      Fail("%s: the %s is \"%s\", expected \"%s\"", linkPath.c_str(), field.what, field.seen.c_str(),
           field.expected.c_str());
}

void KeepShortcutCopy(const char* label, const std::string& linkPath, const std::string& installDir) {
  const std::string& folder = ShortcutCopiesFolder();
  // Without --shortcut-copies no copy is kept, and the scenario goes on as usual.
  if (folder.empty()) return;
  MakeFolder(folder);
  std::string copy = folder + "\\" + label;
  CopyFileOrFail(linkPath, copy + ".lnk");
  // What lnkinfo must print ("Field: value"), and, after "!", what it must
  // not. Not the show command: lnkinfo 20181227 prints 0 for the header's
  // show command 1 (bytes 0x3C..0x3F); ExpectShortcut reads it instead.
  std::string program = installDir + "\\Vantorel.exe";
  // The expectations go out in UTF-8 while the driver's texts are in code page 1251; a Cyrillic
  // folder would not match otherwise.
  WriteWholeFile(copy + ".expect",
                 TextToUtf8("Local path: " + program + "\n" + "Working directory: " + installDir + "\n" +
                        "Icon location: " + program + "\n" + "Icon index: 0\n" + "Hot Key value: 0\n" +
                        "!Contains a command line arguments string\n" + "!Contains a description string\n"));
}

// Deletes the copy and its expectations under this label, so that a scenario which ends before
// KeepShortcutCopy does not leave an earlier run's pair to be judged.
void DropShortcutCopy(const char* label) {
  const std::string& folder = ShortcutCopiesFolder();
  if (folder.empty()) return;
  for (const char* extension : {".lnk", ".expect"})
    if (!DeleteFileIfAny(folder + "\\" + label + extension))
      Fail("cannot delete the old copy %s\\%s%s", folder.c_str(), label, extension);
}

// ---------------------------------------------------------------- images of the machine

namespace {

void AddFiles(const std::string& folder, Image* image) {
  for (const std::string& file : ListFilesBeneath(folder)) (*image)[folder + "\\" + file] = ReadWholeFile(folder + "\\" + file);
}

std::string KeyImage(HKEY root, const char* key, REGSAM view) {
  // A missing key gets a text of its own, because a key without values gives an empty one; the
  // change from one to the other is a difference.
  if (!RegKeyExists(root, key, view)) return "(no key)";
  std::string text;
  // The value's type byte is part of the text, so a change of type alone is seen too.
  for (const auto& value : ReadKeyValues(root, key, view)) text += value.first + "=" + value.second + ";";
  return text;
}

}  // namespace

// Records files, keys and shortcuts in one map from a name to its contents. Absent keys and
// shortcuts have entries as well, so both images hold the same names for them and a change reads
// as "was" and "is". Folders are seen through their files alone: an empty one leaves no trace in
// the image.
Image TakeImage(const std::string& scratch) {
  Image image;
  AddFiles(scratch, &image);
  for (REGSAM view : {kView64, kView32}) {
    image[Format("HKLM\\%s (%s)", kUninstallKey, ViewName(view))] = KeyImage(HKEY_LOCAL_MACHINE, kUninstallKey, view);
    for (const char* key : kFileTypeKeys)
      image[Format("HKCR\\%s (%s)", key, ViewName(view))] = KeyImage(HKEY_CLASSES_ROOT, key, view);
    image[Format("HKLM\\%s (%s)", kRunKey, ViewName(view))] = KeyImage(HKEY_LOCAL_MACHINE, kRunKey, view);
  }
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    image[link] = FileExists(link) ? ReadWholeFile(link) : "(no file)";
  return image;
}

namespace {

std::string Shown(const std::string& text) {
  // Long or binary contents are given by size, which keeps the message readable. Two contents of
  // equal length then read the same although they differ.
  return text.size() > 80 ? Format("%u bytes", (unsigned)text.size()) : "\"" + text + "\"";
}

}  // namespace

// Gathers all the differences before failing, since the full set shows better than its first item
// how far a run got.
void ExpectImage(const Image& before, const Image& after, const char* what) {
  Step("%s: compare the machine with its image from before", what);
  std::string differences;
  for (const auto& part : before) {
    auto seen = after.find(part.first);
    if (seen == after.end())
      differences += "\n  " + part.first + " is gone";
    else if (seen->second != part.second)
      differences += "\n  " + part.first + " was " + Shown(part.second) + ", is " + Shown(seen->second);
  }
  for (const auto& part : after)
    if (!before.count(part.first)) differences += "\n  " + part.first + " is new";
  if (!differences.empty()) Fail("%s changed the machine:%s", what, differences.c_str());
}

// Overwrites installed files with texts that differ from the payload, so a later comparison can
// tell a file that was kept or put back from one written anew. The files must already be installed
// under the staged names. With workData false the work folder stays as it is.
void MarkInstallation(const std::string& installDir, const std::string& workDir, bool workData) {
  Step("give the installation's files contents of their own");
  // The two programs are left out, since text in their place could not be started.
  for (const std::string& file : PayloadFiles(PayloadAppFolder()))
    if (file != "Vantorel.exe" && file != "Uninstall.exe")
      WriteWholeFile(installDir + "\\" + file, "before the run: " + file + std::string(300, '#'));
  if (!workData) return;
  // All the work files get the same contents, unlike the program files, whose texts carry their
  // own names.
  for (const std::string& file : PayloadFiles(PayloadWorkFolder()))
    WriteWholeFile(workDir + "\\" + file,
                   "serviceinfo = before.vantorel.example\r\nsitesinfo = before-site.vantorel.example:80\r\n");
}
