// The mode selection page (IDD_MODE_PAGE): what it offers with and without an
// earlier installation's uninstall entry, the Remove action, and the keys
// and ways out of the page.
#include <string.h>

#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/scenarios.h"

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
const char kLaunchFailureCaption[] = "Не удалось запустить Uninstall.exe";

// The view the installer must read: on a 64-bit system the native one; on
// a 32-bit system the flag is ignored and there is only one.
const REGSAM kNativeView = kView64;

// Every scenario starts from a prefix without an installation of ours;
// one found here was left by an earlier run and would change what the page
// offers.
void RequireNoUninstallEntry() {
  Step("check that the prefix has no uninstall entry");
  for (REGSAM view : {kView64, kView32})
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      Fail("HKLM\\%s exists in the %s before the scenario; the prefix is not clean", kUninstallKey,
           ViewName(view));
}

// Writes the entry and deletes it when the scenario ends.
void PlantUninstallEntry(REGSAM view, const char* name, const std::string& value) {
  Defer([view] {
    if (!DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      Fail("cannot delete HKLM\\%s in the %s", kUninstallKey, ViewName(view));
  });
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, name, value, view);
}

void ExpectExitCode0(Process& setup, const char* after) {
  Step("wait for the installer to end after %s", after);
  DWORD code = setup.WaitExit(kWaitMs);
  if (code != 0) Fail("the installer ended with exit code %lu after %s, expected 0", code, after);
}

void CancelInstaller(Process& setup, HWND page) {
  Step("press \"Отмена\"");
  Click(page, IDC_MODE_CANCEL);
  ExpectExitCode0(setup, "\"Отмена\"");
}

void ExpectRepairAndRemove(HWND page, bool offered) {
  ExpectEnabled(page, IDC_MODE_REPAIR, offered);
  ExpectEnabled(page, IDC_MODE_REMOVE, offered);
  ExpectEnabled(page, IDC_MODE_INSTALL, true);
  ExpectEnabled(page, IDC_MODE_RUN, true);
  ExpectChecked(page, IDC_MODE_INSTALL, true);
}

void DefaultsWithoutEntry() {
  RequireNoUninstallEntry();
  Process setup = StartInstaller();
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);

  static const struct {
    int id;
    const char* text;
    bool enabled;
    bool checked;
  } kControls[] = {
      {IDC_MODE_NEXT, "Далее >", true, false},
      {IDC_MODE_CANCEL, "Отмена", true, false},
      {IDC_MODE_INSTALL, "Установить", true, true},
      {IDC_MODE_RUN, "Запустить", true, false},
      {IDC_MODE_REPAIR, "Восстановить", false, false},
      {IDC_MODE_REMOVE, "Удалить", false, false},
      {IDC_MODE_WELCOME, "Вас приветствует установщик программы Vantorel", true, false},
  };
  for (const auto& control : kControls) {
    Step("control %d", control.id);
    ExpectText(page, control.id, control.text);
    if (!Visible(page, control.id)) Fail("control %d is hidden", control.id);
    ExpectEnabled(page, control.id, control.enabled);
    if (control.id >= IDC_MODE_INSTALL && control.id <= IDC_MODE_REMOVE)
      ExpectChecked(page, control.id, control.checked);
  }
  Step("the first focus");
  WaitFocus(setup, page, IDC_MODE_NEXT);
  CancelInstaller(setup, page);
}

// Each case starts the installer anew: the page reads the entry only while
// it initialises.
void EntryDecidesRepairAndRemove() {
  static const std::string kLongest = "C:\\" + std::string(256, 'v');  // 259 characters
  static const struct {
    const char* what;
    const char* value_name;
    std::string value;
    bool offered;
  } kCases[] = {
      {"an install folder with spaces", "InstallLocation", "C:\\Program Files\\Orvelstane\\Vantorel", true},
      {"259 characters, which fit 260 bytes with the terminator", "InstallLocation", kLongest, true},
      {"260 characters, one byte too many", "InstallLocation", kLongest + "v", false},
      {"the key without InstallLocation", "DisplayName", "Vantorel", false},
  };
  RequireNoUninstallEntry();
  Defer([] { DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, kNativeView); });
  for (const auto& entry : kCases) {
    Step("plant %s", entry.what);
    RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, entry.value_name, entry.value, kNativeView);
    {
      Process setup = StartInstaller();
      Step("%s: wait for the mode page", entry.what);
      HWND page = WaitPage(setup, kModePage);
      Step("%s: Repair and Remove %s", entry.what, entry.offered ? "offered" : "not offered");
      ExpectRepairAndRemove(page, entry.offered);
      CancelInstaller(setup, page);
    }
    if (!DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, kNativeView))
      Fail("cannot delete the uninstall entry after %s", entry.what);
  }
}

// A 32-bit installer on 64-bit Windows would see the Wow6432Node mirror by
// default; the entry that the installer writes lives in the native view.
void EntryInMirrorIgnored() {
  if (!Is64BitSystem()) Skip("a 32-bit system has no 32-bit registry mirror");
  RequireNoUninstallEntry();
  Step("plant the entry in the 32-bit mirror only");
  PlantUninstallEntry(kView32, "InstallLocation", "C:\\Program Files (x86)\\Orvelstane\\Vantorel");
  if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, kView64))
    Fail("the entry written in the 32-bit view shows in the 64-bit view too; the views are not apart");
  Process setup = StartInstaller();
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  Step("Repair and Remove not offered");
  ExpectRepairAndRemove(page, false);
  CancelInstaller(setup, page);
}

void ChooseRemove(HWND page) {
  Step("mark \"Удалить\"");
  Click(page, IDC_MODE_REMOVE);
  WaitChecked(page, IDC_MODE_REMOVE);
  ExpectChecked(page, IDC_MODE_INSTALL, false);
  Step("press \"Далее >\"");
  Click(page, IDC_MODE_NEXT);
}

// The uninstaller's path has spaces: an unquoted command line would start
// "...\Program.exe" or "...\Vantorel.exe" instead. Decoys at those places
// show it.
void RemoveStartsUninstaller() {
  RequireNoUninstallEntry();
  std::string root = ScratchFolder("vantorel-e2e-remove");
  std::string installDir = root + "\\Program Files\\Vantorel App";
  std::string uninstaller = installDir + "\\Uninstall.exe";
  Step("make %s", installDir.c_str());
  MakeFolder(installDir);
  std::string marker = CompanionPath("e2e_marker_uninstaller.exe");
  CopyFileOrFail(marker, uninstaller);
  std::vector<std::string> decoys;
  for (size_t space = uninstaller.find(' ', root.size()); space != std::string::npos;
       space = uninstaller.find(' ', space + 1)) {
    decoys.push_back(uninstaller.substr(0, space) + ".exe");
    CopyFileOrFail(marker, decoys.back());
  }
  PlantUninstallEntry(kNativeView, "InstallLocation", installDir);

  Process setup = StartInstaller();
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  ExpectEnabled(page, IDC_MODE_REMOVE, true);
  ChooseRemove(page);
  ExpectExitCode0(setup, "Remove");

  Step("wait for the uninstaller's marker");
  DWORD start = GetTickCount();
  while (!FileExists(uninstaller + ".marker")) {
    for (const std::string& decoy : decoys)
      if (FileExists(decoy + ".marker")) Fail("the installer started %s instead", decoy.c_str());
    if (GetTickCount() - start > kWaitMs) Fail("%s was not started", uninstaller.c_str());
    Sleep(20);
  }
  std::string record = ReadWholeFile(uninstaller + ".marker");
  std::string expected = "module=" + uninstaller + "\r\ncommand=\"" + uninstaller + "\"\r\n";
  if (_stricmp(record.c_str(), expected.c_str()) != 0)
    Fail("the uninstaller recorded\n%s\nexpected\n%s", record.c_str(), expected.c_str());
}

// The uninstaller is missing: the installer offers to remove what is left
// of the registration; answered No, it leaves the entry as it was and ends.
void RemoveWithoutUninstaller() {
  RequireNoUninstallEntry();
  std::string installDir = ScratchFolder("vantorel-e2e-no-uninstaller") + "\\Program Files\\Vantorel";
  MakeFolder(installDir);
  PlantUninstallEntry(kNativeView, "InstallLocation", installDir);

  Process setup = StartInstaller();
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  ChooseRemove(page);
  Step("wait for the offer to remove what is left");
  HWND box = WaitMessageBox(setup, kLaunchFailureCaption);
  std::string text = MessageBoxText(box);
  std::string expected = "Файлы установленной программы не найдены:\n" + installDir +
                         "\n\nУдалить то, что осталось от установки (запись в списке программ, ярлыки и типы файлов)?";
  if (text != expected) Fail("the message reads \"%s\", expected \"%s\"", text.c_str(), expected.c_str());
  std::vector<int> buttons = MessageBoxButtons(box);
  if (buttons != std::vector<int>{IDYES, IDNO}) Fail("the message box does not offer Yes and No alone");
  if (!setup.Running()) Fail("the installer ended before the message was answered");
  Step("press No");
  PressMessageBoxButton(box, IDNO);
  ExpectExitCode0(setup, "the offer answered No");
  std::string location;
  if (!RegReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", &location, kNativeView) ||
      location != installDir)
    Fail("the entry changed after No: InstallLocation reads \"%s\"", location.c_str());
}

// Every way out of the page ends the process with exit code 0.
void WaysOutExit0() {
  static const struct {
    const char* what;
    void (*leave)(const Process&, HWND page);
  } kWays[] = {
      {"\"Отмена\"", [](const Process&, HWND page) { Click(page, IDC_MODE_CANCEL); }},
      {"WM_CLOSE to the page", [](const Process&, HWND page) { Close(page); }},
      {"Enter while \"Отмена\" has the focus",
       [](const Process& setup, HWND page) {
         PressKey(setup, VK_TAB);
         WaitFocus(setup, page, IDC_MODE_CANCEL);
         PressKey(setup, VK_RETURN);
       }},
  };
  for (const auto& way : kWays) {
    Process setup = StartInstaller();
    Step("%s: wait for the mode page", way.what);
    HWND page = WaitPage(setup, kModePage);
    WaitFocus(setup, page, IDC_MODE_NEXT);
    Step("%s", way.what);
    way.leave(setup, page);
    ExpectExitCode0(setup, way.what);
  }
}

void EscapeDoesNothing() {
  Process setup = StartInstaller();
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  WaitFocus(setup, page, IDC_MODE_NEXT);
  Step("press Escape");
  PressKey(setup, VK_ESCAPE);
  // Posted keys are handled in order: once the Tab after it has moved the
  // focus, the Escape has been handled too. A close that the Escape might
  // have posted in turn lies behind that Tab, and ahead of a second one.
  PressKey(setup, VK_TAB);
  WaitFocus(setup, page, IDC_MODE_CANCEL);
  PressKey(setup, VK_TAB);
  WaitFocusLeaves(setup, page, IDC_MODE_CANCEL);
  Step("the page after Escape");
  if (!setup.Running()) Fail("the installer ended after Escape");
  if (FindPage(setup, kModePage) != page) Fail("the mode page is gone after Escape: %s", DescribeWindows(setup).c_str());
  ExpectChecked(page, IDC_MODE_INSTALL, true);
  CancelInstaller(setup, page);
}

void EnterActsAsNext() {
  RequireNoUninstallEntry();
  Process setup = StartInstaller();
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  WaitFocus(setup, page, IDC_MODE_NEXT);
  Step("press Enter with \"Установить\" marked");
  PressKey(setup, VK_RETURN);
  HWND folderPage = WaitPage(setup, kFolderPage);
  WaitHidden(page, "the mode page");
  Step("close the folder page");
  // The close request climbs from the second page to the owner window.
  Close(folderPage);
  ExpectExitCode0(setup, "WM_CLOSE to the folder page");
}

// Tab walks the tab stops of the template: "Далее >", "Отмена", and then
// the group of the radio buttons, once, at the marked one. The template
// gives the first radio button the group's stop, and the button control
// itself sets WS_TABSTOP on an auto radio button when it is checked and
// clears it when it is unchecked (Windows and Wine alike), so the stop
// moves with the marked mode.
void TabOrder() {
  Process setup = StartInstaller();
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  Step("the first focus");
  WaitFocus(setup, page, IDC_MODE_NEXT);
  static const int kWalk[] = {IDC_MODE_CANCEL, IDC_MODE_INSTALL, IDC_MODE_NEXT, IDC_MODE_CANCEL};
  for (int id : kWalk) {
    Step("Tab to control %d", id);
    PressKey(setup, VK_TAB);
    WaitFocus(setup, page, id);
  }
  Step("mark \"Запустить\", then Tab twice");
  Click(page, IDC_MODE_RUN);
  WaitChecked(page, IDC_MODE_RUN);
  WaitFocus(setup, page, IDC_MODE_RUN);
  ExpectChecked(page, IDC_MODE_INSTALL, false);
  static const int kWalkFromRun[] = {IDC_MODE_NEXT, IDC_MODE_CANCEL, IDC_MODE_RUN};
  for (int id : kWalkFromRun) {
    Step("Tab to control %d with \"Запустить\" marked", id);
    PressKey(setup, VK_TAB);
    WaitFocus(setup, page, id);
  }
  CancelInstaller(setup, page);
}

// From "Далее >", Tab twice: the focus on the marked radio button, the
// group's one tab stop.
void TabIntoModes(const Process& setup, HWND page) {
  Step("Tab to the radio buttons");
  WaitFocus(setup, page, IDC_MODE_NEXT);
  PressKey(setup, VK_TAB);
  WaitFocus(setup, page, IDC_MODE_CANCEL);
  PressKey(setup, VK_TAB);
  WaitFocus(setup, page, IDC_MODE_INSTALL);
}

struct ArrowStep {
  UINT key;
  int reaches;  // the radio button that must have the focus and the mark after it
};

const char* KeyName(UINT key) {
  switch (key) {
    case VK_DOWN: return "Down";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_LEFT: return "Left";
  }
  return "?";
}

// Each arrow key moves the focus to the next enabled radio button of the
// group (round at its ends, past disabled ones) and marks it, the others
// unmarked, as in any Windows dialog.
void WalkModes(const Process& setup, HWND page, const ArrowStep* steps, size_t count) {
  static const int kModes[] = {IDC_MODE_INSTALL, IDC_MODE_RUN, IDC_MODE_REPAIR, IDC_MODE_REMOVE};
  for (size_t i = 0; i < count; ++i) {
    Step("arrow key %u (%s) to control %d", unsigned(i + 1), KeyName(steps[i].key), steps[i].reaches);
    PressKey(setup, steps[i].key);
    WaitFocus(setup, page, steps[i].reaches);
    WaitChecked(page, steps[i].reaches);
    for (int mode : kModes)
      if (mode != steps[i].reaches) ExpectChecked(page, mode, false);
  }
}

// Without an installation Repair and Remove are disabled: the arrows move
// between Install and Run alone. Enter then carries out the mode the arrows
// chose: the run goes into TEMP and starts the application, and the
// installer ends by itself.
void ArrowKeysReachRun() {
  RequireNoUninstallEntry();
  std::string temp = ScratchFolder("vantorel-e2e-arrows-run");
  std::string report = temp + "\\app report.txt";
  Process setup = StartInstaller({"TEMP=" + temp, "VANTOREL_APP_REPORT=" + report, "VANTOREL_APP_EXIT=1"});
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  TabIntoModes(setup, page);
  static const ArrowStep kWalk[] = {
      {VK_DOWN, IDC_MODE_RUN}, {VK_DOWN, IDC_MODE_INSTALL}, {VK_UP, IDC_MODE_RUN},
      {VK_RIGHT, IDC_MODE_INSTALL}, {VK_LEFT, IDC_MODE_RUN},
  };
  WalkModes(setup, page, kWalk, sizeof kWalk / sizeof kWalk[0]);
  Step("Enter with \"Запустить\" marked by the arrows");
  PressKey(setup, VK_RETURN);
  DWORD code = setup.WaitExit(kRunMs);
  if (code != 0) Fail("the installer ended with exit code %lu after the run, expected 0", code);
  Step("wait for the application's report");
  if (!WaitForFile(report, kWaitMs)) Fail("Vantorel.exe was not started: no report at %s", report.c_str());
  std::string expected = "install_dir=" + temp + "\\Orvelstane\\Vantorel_Temp\r\n";
  std::string text = ReadWholeFile(report);
  if (text.find(expected) == std::string::npos)
    Fail("the application reports\n%s\nexpected the line %s", text.c_str(), expected.c_str());
}

// Over an installation all four modes take part. Repair chosen by the
// arrows opens the folder page for Repair (its install folder fixed);
// Remove chosen by them starts the installation's uninstaller.
void ArrowKeysReachRepairAndRemove() {
  RequireNoUninstallEntry();
  std::string installDir = ScratchFolder("vantorel-e2e-arrows-installed") + "\\Vantorel";
  MakeFolder(installDir);
  std::string uninstaller = installDir + "\\Uninstall.exe";
  CopyFileOrFail(CompanionPath("e2e_marker_uninstaller.exe"), uninstaller);
  PlantUninstallEntry(kNativeView, "InstallLocation", installDir);
  {
    Process setup = StartInstaller();
    Step("Repair: wait for the mode page");
    HWND page = WaitPage(setup, kModePage);
    TabIntoModes(setup, page);
    static const ArrowStep kWalk[] = {
        {VK_DOWN, IDC_MODE_RUN}, {VK_DOWN, IDC_MODE_REPAIR}, {VK_DOWN, IDC_MODE_REMOVE},
        {VK_DOWN, IDC_MODE_INSTALL}, {VK_UP, IDC_MODE_REMOVE}, {VK_UP, IDC_MODE_REPAIR},
    };
    WalkModes(setup, page, kWalk, sizeof kWalk / sizeof kWalk[0]);
    Step("Enter with \"Восстановить\" marked by the arrows");
    PressKey(setup, VK_RETURN);
    HWND folderPage = WaitPage(setup, kFolderPage);
    ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir.c_str());
    ExpectEnabled(folderPage, IDC_FOLDER_INSTALL_EDIT, false);
    Close(folderPage);
    ExpectExitCode0(setup, "WM_CLOSE to the folder page");
  }
  Process setup = StartInstaller();
  Step("Remove: wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  TabIntoModes(setup, page);
  static const ArrowStep kUp[] = {{VK_UP, IDC_MODE_REMOVE}};
  WalkModes(setup, page, kUp, 1);
  Step("Enter with \"Удалить\" marked by the arrows");
  PressKey(setup, VK_RETURN);
  ExpectExitCode0(setup, "Remove");
  Step("wait for the uninstaller's marker");
  if (!WaitForFile(uninstaller + ".marker", kWaitMs)) Fail("%s was not started", uninstaller.c_str());
}

}  // namespace

std::vector<Scenario> ModePageScenarios() {
  return {
      {"mode.defaults_without_entry", DefaultsWithoutEntry},
      {"mode.entry_decides_repair_and_remove", EntryDecidesRepairAndRemove},
      {"mode.entry_in_32bit_mirror_ignored", EntryInMirrorIgnored},
      {"mode.remove_starts_uninstaller", RemoveStartsUninstaller},
      {"mode.remove_without_uninstaller", RemoveWithoutUninstaller},
      {"mode.ways_out_exit_0", WaysOutExit0},
      {"mode.escape_does_nothing", EscapeDoesNothing},
      {"mode.enter_acts_as_next", EnterActsAsNext},
      {"mode.tab_order", TabOrder},
      {"mode.arrow_keys_reach_run", ArrowKeysReachRun},
      {"mode.arrow_keys_reach_repair_and_remove", ArrowKeysReachRepairAndRemove},
  };
}
