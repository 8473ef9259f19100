// Install through the folder settings page (IDD_FOLDER_PAGE): what an
// installation leaves with the default and with chosen folders, the folders
// the page refuses, the folder browser, and the ways back and out.
#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>
#include <string.h>

#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"
#include "tests/support/dialogs.h"

namespace {

// Both shortcuts in their places, read by the shell and kept for lnkinfo.
void ExpectBothShortcuts(const std::string& installDir) {
  ExpectShortcut(DesktopShortcutPath(), installDir);
  ExpectShortcut(ProgramsShortcutPath(), installDir);
  KeepShortcutCopy("desktop", DesktopShortcutPath(), installDir);
  KeepShortcutCopy("programs", ProgramsShortcutPath(), installDir);
  // Before Vista the programs-menu shortcut lies directly in the menu.
  std::string makersFolder = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Orvelstane";
  if (!IsVistaOrLaterSystem() && FolderExists(makersFolder)) Fail("%s was made on Windows XP", makersFolder.c_str());
}

// Enter on the page's focused default button, and the page that follows.
HWND PressEnterOn(const Process& setup, HWND page, int button, int nextPage) {
  Step("Enter on control %d, which must have the focus", button);
  WaitFocus(setup, page, button);
  PressKey(setup, VK_RETURN);
  HWND next = WaitPage(setup, nextPage);
  WaitHidden(page, "the page Enter left");
  return next;
}

// A whole Install with the defaults by the keyboard alone, as a user without
// a mouse makes it: Enter on each page, and Enter on "Готово", which has
// the focus when the run is done, starts the application and ends the
// installer.
void InstallWithDefaults() {
  RequireNoInstallation();
  DropShortcutCopy("desktop");
  DropShortcutCopy("programs");
  std::string installDir = DefaultInstallDir();
  std::string workDir = DefaultWorkDir();
  std::string report = ScratchFolder("vantorel-e2e-defaults") + "\\report.txt";

  Process setup = StartInstaller(ApplicationReportEnvironment(report));
  HWND modePage = WaitPage(setup, kModePage);
  HWND folderPage = PressEnterOn(setup, modePage, IDC_MODE_NEXT, kFolderPage);
  Step("the folder page's defaults");
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir.c_str());
  // Before Vista the work folder is the install folder.
  ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, workDir.c_str());
  ExpectChecked(folderPage, IDC_FOLDER_DESKTOP_LINK, true);
  ExpectChecked(folderPage, IDC_FOLDER_PROGRAMS_LINK, true);
  ExpectEnabled(folderPage, IDC_FOLDER_INSTALL_EDIT, true);
  ExpectEnabled(folderPage, IDC_FOLDER_INSTALL_BROWSE, true);
  std::string date = InstallDateNow();
  HWND progressPage = PressEnterOn(setup, folderPage, IDC_FOLDER_NEXT, kProgressPage);
  // Nothing goes back from the progress page; hidden pages would keep
  // their memory.
  Step("the pages left behind are destroyed");
  WaitDestroyed(folderPage, "the folder page");
  WaitDestroyed(modePage, "the mode page");
  WaitDone(setup, progressPage);
  ExpectChecked(progressPage, IDC_PROGRESS_START_APP, true);
  Step("Enter on \"Готово\"");
  WaitFocus(setup, progressPage, IDC_PROGRESS_BUTTON);
  PressKey(setup, VK_RETURN);
  DWORD code = setup.WaitExit(kWaitMs);
  if (code != 0) Fail("the installer ended with exit code %lu after Enter on \"Готово\", expected 0", code);

  ExpectApplicationReport(WaitApplicationReport(report), installDir, workDir);
  ExpectPayloadInstalled(installDir, workDir);
  ExpectWorkpath(installDir, workDir == installDir ? "." : workDir);
  if (!FileExists(workDir + "\\workdir\\serviceinfo")) Fail("no serviceinfo in %s\\workdir", workDir.c_str());
  ExpectRegistration({installDir, true, true}, date);
  ExpectBothShortcuts(installDir);
}

// The folder texts as typed, what the installer must make of them, and
// the workpath text that leads back to the work folder.
void InstallIntoChosenFolders() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-chosen") + "\\Program Files Chosen";
  std::string slashed = root;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const struct {
    const char* what;
    std::string installText, workText;
    std::string installDir, workDir, workpath;
    bool desktopLink, programsLink;
  } kCases[] = {
      {"the work folder equal to the install folder, trailing backslashes", root + "\\My App\\\\", root + "\\My App",
       root + "\\My App", root + "\\My App", ".", false, false},
      {"the work folder inside, slashes and trailing separators", slashed + "/Inside App//",
       root + "\\Inside App/Data\\/", root + "\\Inside App", root + "\\Inside App\\Data", ".\\Data", false, false},
      {"the work folder beside, its name extending the install folder's", root + "\\X\\App", root + "\\X\\App2",
       root + "\\X\\App", root + "\\X\\App2", ".2", false, false},
      {"the work folder away from the install folder", root + "\\Away\\App", root + "\\Work Data\\Vantorel",
       root + "\\Away\\App", root + "\\Work Data\\Vantorel", root + "\\Work Data\\Vantorel", false, false},
      {"the desktop shortcut alone", root + "\\Desktop Only", root + "\\Desktop Only", root + "\\Desktop Only",
       root + "\\Desktop Only", ".", true, false},
      {"the programs-menu shortcut alone", root + "\\Menu Only", root + "\\Menu Only", root + "\\Menu Only",
       root + "\\Menu Only", ".", false, true},
  };
  DeferRemoveInstallation(root, root);
  for (const auto& c : kCases) {
    SetCase(c.what);
    Step("%s: install", c.what);
    std::string report = root + "\\report.txt";
    MakeFolder(root);
    DeleteFileIfAny(report);
    std::string date = InstallThroughPages({c.installText, c.workText, c.desktopLink, c.programsLink, true},
                                           ApplicationReportEnvironment(report));
    // The application resolves "workpath" on its own: it must find the
    // same work folder.
    ExpectApplicationReport(WaitApplicationReport(report), c.installDir, c.workDir);
    ExpectPayloadInstalled(c.installDir, c.workDir);
    ExpectWorkpath(c.installDir, c.workpath);
    ExpectRegistration({c.installDir, c.desktopLink, c.programsLink}, date);
    Step("%s: shortcuts", c.what);
    if (c.desktopLink) ExpectShortcut(DesktopShortcutPath(), c.installDir);
    if (c.programsLink) ExpectShortcut(ProgramsShortcutPath(), c.installDir);
    if (!c.desktopLink && FileExists(DesktopShortcutPath())) Fail("%s: a desktop shortcut was made", c.what);
    if (!c.programsLink && FileExists(ProgramsShortcutPath())) Fail("%s: a programs-menu shortcut was made", c.what);
    RemoveRegistrationAndShortcuts();
  }
}

// A second Install over the first: every file and value is written again,
// and what the second run does not write stays as the first left it.
void InstallTwice() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-twice");
  std::string installDir = root + "\\Twice App", workDir = root + "\\Twice Work";
  DeferRemoveInstallation(installDir, workDir);
  std::string report = root + "\\report.txt";
  Step("the first Install, both shortcuts");
  InstallThroughPages({installDir, workDir, true, true, false}, ApplicationReportEnvironment(report));
  ExpectApplicationNotStarted(report);

  Step("change what the first run left");
  // Longer than the payload's files: a second run that does not empty a
  // file before writing it leaves the old tail behind.
  std::string tail(4096, '#');
  for (const std::string& file : PayloadFiles(PayloadAppFolder()))
    WriteWholeFile(installDir + "\\" + file, "changed by the scenario" + tail);
  WriteWholeFile(workDir + "\\workdir\\serviceinfo", "changed by the scenario" + tail);
  WriteWholeFile(installDir + "\\workpath", "C:\\changed\\by\\the\\scenario" + tail);
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion", "0.9", kView64);
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", "C:\\elsewhere", kView64);
  RegWriteText(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon", "", "C:\\elsewhere\\Vantorel.exe,0", kView64);

  Step("the second Install, no shortcuts");
  std::string date =
      InstallThroughPages({installDir, workDir, false, false, false}, ApplicationReportEnvironment(report));
  ExpectApplicationNotStarted(report);
  ExpectPayloadInstalled(installDir, workDir);
  ExpectWorkpath(installDir, workDir);
  // The shortcut values of the first run stay: the second did not write them.
  ExpectRegistration({installDir, true, true}, date);
  ExpectShortcut(DesktopShortcutPath(), installDir);
  ExpectShortcut(ProgramsShortcutPath(), installDir);
}

// The question an Install asks when the folder typed is not that of the
// installation the entry registers.
std::string OtherFolderQuestion(const std::string& registeredDir) {
  return "Vantorel уже установлен в папке\n" + registeredDir +
         "\n\nУстановка в другую папку оставила бы прежнюю без записи в списке программ. Чтобы установить Vantorel "
         "в другую папку, сначала удалите его (на первой странице «Удалить»).\n\nУстановить Vantorel в папку "
         "прежней установки?";
}

// An Install while an installation is registered starts from that
// installation's folders; another install folder is not taken: "Нет"
// leaves the page with nothing made, "Да" installs over the registered
// installation. There is never a second, unlisted installation sharing the
// first one's work data.
void InstallWhileOneIsRegisteredElsewhere() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-elsewhere");
  std::string installDir = root + "\\First App", workDir = root + "\\First Work";
  std::string otherDir = root + "\\Second App";
  DeferRemoveInstallation(installDir, workDir);
  DeferRemoveInstallation(otherDir, workDir);
  Step("the first Install");
  InstallThroughPages({installDir, workDir, false, false, false}, {});

  Step("Install again: the page shows the registered installation's folders");
  Process setup = StartInstaller();
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir.c_str());
  ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, workDir.c_str());
  ExpectEnabled(folderPage, IDC_FOLDER_INSTALL_EDIT, true);
  SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, otherDir);
  SetCheck(folderPage, IDC_FOLDER_DESKTOP_LINK, false);
  SetCheck(folderPage, IDC_FOLDER_PROGRAMS_LINK, false);
  for (int answer : {IDNO, IDYES}) {
    Step("another install folder: the question, answered %s", answer == IDYES ? "Yes" : "No");
    Click(folderPage, IDC_FOLDER_NEXT);
    HWND box = WaitMessageBox(setup, kForeignFolderCaption);
    if (MessageBoxText(box) != OtherFolderQuestion(installDir))
      Fail("the question reads\n\"%s\"\nexpected\n\"%s\"", MessageBoxText(box).c_str(),
           OtherFolderQuestion(installDir).c_str());
    if (MessageBoxButtons(box) != std::vector<int>{IDYES, IDNO}) Fail("the question does not offer Yes and No alone");
    if (FolderExists(otherDir)) Fail("%s was made before the answer", otherDir.c_str());
    PressMessageBoxButton(box, answer);
    WaitHidden(box, "the question");
  }
  HWND progressPage = WaitPage(setup, kProgressPage);
  WaitDone(setup, progressPage);
  Finish(setup, progressPage, false);

  Step("one installation, the registered one");
  if (FolderExists(otherDir)) Fail("%s was made", otherDir.c_str());
  ExpectPayloadInstalled(installDir, workDir);
  ExpectWorkpath(installDir, workDir);
  std::string location;
  if (!RegReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", &location, kView64) || location != installDir)
    Fail("the entry's InstallLocation is \"%s\", expected %s", location.c_str(), installDir.c_str());
}

// The message for a folder that cannot be made: the path, then the reason
// that the platform's error code selects. The code is taken from the
// driver's own attempt at the same folder. (Wine answers a drive that does
// not exist with ERROR_FILE_NOT_FOUND, where Windows says
// ERROR_PATH_NOT_FOUND; the rule gives the plain reason for the first.)
std::string NotCreatableText(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), NULL)) {
    RemoveDirectoryA(path.c_str());
    Fail("the driver could create %s itself; the case proves nothing", path.c_str());
  }
  DWORD error = GetLastError();
  Step("%s cannot be made: error %lu", path.c_str(), error);
  const char* reason = "\nНевозможно создать указанную директорию";
  if (error == ERROR_PATH_NOT_FOUND) reason = "\nНевозможно создать указанную директорию, неизвестный путь";
  if (error == ERROR_ACCESS_DENIED) reason = "\nНевозможно создать указанную директорию, нет прав";
  return path + reason;
}

// A folder on a drive that does not exist, or beneath a file, is refused
// with the page as it was; nothing is installed.
void RefusesFolderThatCannotBeMade() {
  RequireNoInstallation();
  if (GetDriveTypeA("Q:\\") != DRIVE_NO_ROOT_DIR || (GetLogicalDrives() & (1u << ('Q' - 'A'))))
    Fail("the prefix maps a drive Q:; the case needs a drive that does not exist");
  std::string root = ScratchFolder("vantorel-e2e-uncreatable");
  std::string blocker = root + "\\blocker";
  WriteWholeFile(blocker, "a file where a folder would go");
  const struct {
    const char* what;
    std::string installText, workText, refused;
    bool throughFile;  // refused by the page's own check, before any folder is tried
  } kCases[] = {
      {"the install folder on Q:", "Q:\\x", root + "\\Work", "Q:\\x", false},
      {"the work folder on Q:", root + "\\App", "Q:\\x", "Q:\\x", false},
      {"the install folder beneath a file", blocker + "\\App", root + "\\Work", blocker, true},
  };
  for (const auto& c : kCases) {
    SetCase(c.what);
    std::string expected =
        c.throughFile ? "Папка установки:\nПапку нельзя создать: на её месте или на пути к ней находится файл\n" +
                            c.refused
                      : NotCreatableText(c.refused);
    Process setup = StartInstaller();
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
    Step("%s", c.what);
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.installText);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, c.workText);
    Click(folderPage, IDC_FOLDER_NEXT);
    ExpectRefused(setup, folderPage, expected);
    Step("%s: the page as it was, nothing installed", c.what);
    ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.installText.c_str());
    ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, c.workText.c_str());
    // The install folder is made before the work folder is tried, and
    // stays; nothing is written into it.
    if (FileExists(root + "\\App\\Vantorel.exe")) Fail("files were written into %s\\App", root.c_str());
    if (FileExists(root + "\\App\\workpath")) Fail("a workpath file was written");
    if (FolderExists(root + "\\Work")) Fail("the work folder was made after the install folder failed");
    for (REGSAM view : {kView64, kView32})
      if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view)) Fail("an uninstall entry was written");
    Step("%s: \"Отмена\"", c.what);
    Click(folderPage, IDC_FOLDER_CANCEL);
    if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
  }
}

// n characters: the folder, a backslash and a filler of names of at most
// 200 characters each.
std::string FolderOfLength(const std::string& folder, size_t n) {
  std::string path = folder;
  while (path.size() < n) {
    size_t room = n - path.size() - 1;
    if (room == 0) {
      path += "x";  // one character short of a separator and a name
      break;
    }
    path += "\\" + std::string(room < 200 ? room : 200, 'f');
  }
  if (path.size() != n) Fail("cannot make a folder text of %u characters from %s", (unsigned)n, folder.c_str());
  return path;
}

// A folder too long for the payload's deepest file is refused before
// anything is made; one of exactly the limit is installed.
void RefusesTooLongFolder() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-long");
  std::string base = root + "\\deep";
  size_t installLimit = InstallFolderLimit(), workLimit = WorkFolderLimit();
  std::string shortFolder = root + "\\short";
  const struct {
    const char* what;
    std::string installText, workText, refused;
    size_t limit;
    const char* field;
  } kCases[] = {
      {"the install folder one character too long", FolderOfLength(base, installLimit + 1), shortFolder,
       FolderOfLength(base, installLimit + 1), installLimit, "Папка установки"},
      {"the work folder one character too long", shortFolder, FolderOfLength(base, workLimit + 1),
       FolderOfLength(base, workLimit + 1), workLimit, "Рабочая папка"},
  };
  for (const auto& c : kCases) {
    SetCase(c.what);
    Process setup = StartInstaller();
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
    Step("%s (limit %u)", c.what, (unsigned)c.limit);
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.installText);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, c.workText);
    Click(folderPage, IDC_FOLDER_NEXT);
    ExpectRefused(setup, folderPage, TooLongText(c.field, c.refused, c.limit));
    Step("%s: nothing made", c.what);
    ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.installText.c_str());
    ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, c.workText.c_str());
    for (const std::string& folder : {base, shortFolder})
      if (FolderExists(folder)) Fail("%s was made", folder.c_str());
    Click(folderPage, IDC_FOLDER_CANCEL);
    if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
  }

  SetCase("both folders at their limits");
  std::string installDir = FolderOfLength(base, installLimit), workDir = FolderOfLength(root + "\\work", workLimit);
  DeferRemoveInstallation(installDir, workDir);
  // Trailing separators do not count.
  std::string date = InstallThroughPages({installDir + "\\\\", workDir + "/", false, false, false}, {});
  ExpectPayloadInstalled(installDir, workDir);
  ExpectWorkpath(installDir, workDir);
  ExpectRegistration({installDir, false, false}, date);
}

// Without the environment variables the page falls back to the shell's
// folders for the same purpose; an empty or overlong variable counts as
// missing. Each variable has a control row: a value that the driver hands
// over reaches the page, so the rows after it do test a missing one.
void MissingEnvironmentFallsBack() {
  RequireNoInstallation();
  bool vista = IsVistaOrLaterSystem();
  std::string installDir = DefaultInstallDir(), workDir = DefaultWorkDir();
  std::string programFiles = ShellFolder(CSIDL_PROGRAM_FILES) + kFolderSuffix;
  std::string commonData = ShellFolder(CSIDL_COMMON_APPDATA) + kFolderSuffix;
  std::string given = std::string("C:\\Given Folder") + kFolderSuffix;
  std::string overlong = "C:\\" + std::string(300, 'o');
  const struct {
    const char* what;
    std::string variable;  // NAME=value
    std::string installDir, workDir;
  } kCases[] = {
      {"PROGRAMFILES given", "PROGRAMFILES=C:\\Given Folder", given, vista ? workDir : given},
      {"PROGRAMFILES empty", "PROGRAMFILES=", programFiles, vista ? workDir : programFiles},
      {"PROGRAMFILES longer than 259 characters", "PROGRAMFILES=" + overlong, programFiles,
       vista ? workDir : programFiles},
      // Before Vista the work folder is the install folder; the variable
      // is not read there.
      {"ALLUSERSPROFILE given", "ALLUSERSPROFILE=C:\\Given Folder", installDir, vista ? given : installDir},
      {"ALLUSERSPROFILE empty", "ALLUSERSPROFILE=", installDir, vista ? commonData : installDir},
      {"ALLUSERSPROFILE longer than 259 characters", "ALLUSERSPROFILE=" + overlong, installDir,
       vista ? commonData : installDir},
  };
  for (const auto& c : kCases) {
    // In a 64-bit prefix Wine gives every 32-bit process its own
    // PROGRAMFILES (the x86 folder), whatever the parent hands over, so a
    // missing one cannot be shown there; whether Windows keeps a parent's
    // empty value for a 32-bit child is not shown by this bench.
    if (Is64BitSystem() && c.variable.compare(0, 13, "PROGRAMFILES=") == 0) continue;
    SetCase(c.what);
    Process setup = StartInstaller({c.variable});
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
    Step("%s: the folder page's folders", c.what);
    ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.installDir.c_str());
    ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, c.workDir.c_str());
    Click(folderPage, IDC_FOLDER_CANCEL);
    if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
  }
}

// "Отмена" and a close request on the folder page end the installer with
// 0 and leave nothing.
void WaysOutExit0() {
  RequireNoInstallation();
  const struct {
    const char* what;
    void (*leave)(HWND folderPage);
  } kWays[] = {
      {"\"Отмена\"", [](HWND folderPage) { Click(folderPage, IDC_FOLDER_CANCEL); }},
      {"WM_CLOSE to the folder page", [](HWND folderPage) { Close(folderPage); }},
  };
  for (const auto& way : kWays) {
    SetCase(way.what);
    Process setup = StartInstaller();
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
    Step("%s", way.what);
    way.leave(folderPage);
    DWORD code = setup.WaitExit(kWaitMs);
    if (code != 0) Fail("the installer ended with exit code %lu after %s", code, way.what);
    for (const std::string& folder : {DefaultInstallDir(), DefaultWorkDir()})
      if (FolderExists(folder)) Fail("%s was made after %s", folder.c_str(), way.what);
  }
}

// "< Назад" keeps the saved placement: the Run that follows opens its
// progress page where the mode page stood when it went forward, and writes
// beneath TEMP only.
void BackThenRun() {
  RequireNoInstallation();
  std::string temp = ScratchFolder("vantorel-e2e-back-run");
  std::string report = temp + "\\report.txt";
  std::vector<std::string> environment = ApplicationReportEnvironment(report);
  environment.push_back("TEMP=" + temp);
  environment.push_back("TMP=" + temp);
  Process setup = StartInstaller(environment);
  Step("move the mode page");
  HWND modePage = WaitPage(setup, kModePage);
  const POINT kFirst = {37, 41}, kSecond = {90, 70};
  SetWindowPos(modePage, NULL, kFirst.x, kFirst.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rect;
  GetWindowRect(modePage, &rect);
  if (rect.left != kFirst.x || rect.top != kFirst.y)
    Fail("the mode page did not move (at %ld,%ld)", rect.left, rect.top);
  const RECT modeRect = rect;
  const HWND firstModePage = modePage;
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  Step("the folder page where the mode page stood");
  GetWindowRect(folderPage, &rect);
  if (rect.left != kFirst.x || rect.top != kFirst.y)
    Fail("the folder page opened at %ld,%ld, the mode page stood at %ld,%ld", rect.left, rect.top, kFirst.x, kFirst.y);
  Step("press \"< Назад\"");
  Click(folderPage, IDC_FOLDER_BACK);
  // The next "Далее >" makes a new folder page.
  WaitDestroyed(folderPage, "the folder page left by \"< Назад\"");
  modePage = WaitPage(setup, kModePage);
  // The same page, of the same size where it stood, although it waited
  // without an area while the folder page was shown.
  if (modePage != firstModePage) Fail("\"< Назад\" showed a new mode page");
  GetWindowRect(modePage, &rect);
  if (!EqualRect(&rect, &modeRect))
    Fail("the mode page came back at %ld,%ld-%ld,%ld; it stood at %ld,%ld-%ld,%ld", rect.left, rect.top, rect.right,
         rect.bottom, modeRect.left, modeRect.top, modeRect.right, modeRect.bottom);
  // Moved again: nothing is saved on the way back or by Run, so the
  // progress page follows the placement saved when Install went forward.
  SetWindowPos(modePage, NULL, kSecond.x, kSecond.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Step("mark \"Запустить\", press \"Далее >\"");
  ChooseMode(modePage, IDC_MODE_RUN);
  HWND progressPage = WaitPage(setup, kProgressPage);
  GetWindowRect(progressPage, &rect);
  if (rect.left != kFirst.x || rect.top != kFirst.y)
    Fail("the progress page opened at %ld,%ld, expected %ld,%ld", rect.left, rect.top, kFirst.x, kFirst.y);
  Step("the Run ends by itself");
  DWORD code = setup.WaitExit(kRunMs);
  if (code != 0) Fail("the installer ended with exit code %lu", code);
  std::string runDir = temp + "\\Orvelstane\\Vantorel_Temp";
  ExpectApplicationReport(WaitApplicationReport(report), runDir, runDir);
  ExpectPayloadInstalled(runDir, runDir);
  ExpectWorkpath(runDir, ".");
  for (REGSAM view : {kView64, kView32})
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view)) Fail("Run wrote an uninstall entry");
  for (const std::string& folder : {DefaultInstallDir(), DefaultWorkDir()})
    if (FolderExists(folder)) Fail("%s was made", folder.c_str());
  EndRunningApplications();
}


// A tree item's text. TVM_GETITEM takes a pointer, which the system does
// not carry across processes, so the item and its text buffer are placed in
// the installer's own memory.
std::string TreeItemText(const Process& setup, HWND tree, LRESULT item) {
  struct Remote {
    TVITEMA item;
    char text[MAX_PATH];
  };
  Remote* remote = (Remote*)VirtualAllocEx(setup.handle(), NULL, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE);
  if (!remote) Fail("cannot place a tree item in the installer's memory (error %lu)", GetLastError());
  Remote local = {};
  local.item.mask = TVIF_TEXT | TVIF_HANDLE;
  local.item.hItem = (HTREEITEM)item;
  local.item.pszText = remote->text;
  local.item.cchTextMax = MAX_PATH;
  bool read = WriteProcessMemory(setup.handle(), remote, &local, sizeof local, NULL) &&
              SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)remote) &&
              ReadProcessMemory(setup.handle(), remote, &local, sizeof local, NULL);
  VirtualFreeEx(setup.handle(), remote, 0, MEM_RELEASE);
  if (!read) Fail("cannot read a tree item of the folder browser");
  local.text[MAX_PATH - 1] = 0;
  return local.text;
}

// The child of `parent` whose text passes the test, after expanding the
// parent (the browser fills a level in when it is expanded); 0 when none.
LRESULT FindChild(const Process& setup, HWND tree, LRESULT parent,
                  bool (*test)(const std::string& text, const std::string& name), const std::string& name,
                  std::string* seen) {
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, parent);
  for (LRESULT item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, parent); item;
       item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
    std::string text = TreeItemText(setup, tree, item);
    if (test(text, name)) return item;
    *seen += " \"" + text + "\"";
  }
  return 0;
}

bool IsNamed(const std::string& text, const std::string& name) { return _stricmp(text.c_str(), name.c_str()) == 0; }

// A drive shows as "<label> (C:)".
bool ShowsDrive(const std::string& text, const std::string& drive) {
  return text.find("(" + drive + ")") != std::string::npos;
}

// Opens the browser with the button, walks its tree from the root (the
// desktop) through the computer to drive C: and the folder `name` at its
// root, selects that folder and presses OK. The items are found by their
// texts; the computer's own name is a localised text, so it is the item
// beneath the root that holds drive C:.
void BrowseFor(const Process& setup, HWND folderPage, int button, const std::string& name) {
  Step("browse with button %d for C:\\%s", button, name.c_str());
  Click(folderPage, button);
  HWND browser = WaitBrowser(setup);
  HWND tree = FindWindowExA(browser, NULL, "SysTreeView32", NULL);
  LRESULT root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  if (!root) Fail("the browser's tree has no root item");
  LRESULT drive = 0;
  std::string seen;
  for (LRESULT item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, root); item && !drive;
       item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
    std::string skipped;
    // Wine shows the Linux root "/" too; its level is not the computer's.
    if (TreeItemText(setup, tree, item) != "/") drive = FindChild(setup, tree, item, ShowsDrive, "C:", &skipped);
    seen += " \"" + TreeItemText(setup, tree, item) + "\" (" + skipped + ")";
  }
  if (!drive) Fail("the browser shows no drive C: beneath the items of its root:%s", seen.c_str());
  seen.clear();
  LRESULT item = FindChild(setup, tree, drive, IsNamed, name, &seen);
  if (!item) Fail("the browser shows no \"%s\" on drive C:, only%s", name.c_str(), seen.c_str());
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, item);
  if (SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) != item) Fail("the browser's item cannot be selected");
  HWND ok = GetDlgItem(browser, IDOK);
  if (!ok || !IsWindowEnabled(ok)) Fail("the browser's OK button is missing or disabled");
  PostMessageA(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)ok);
  WaitHidden(browser, "the folder browser");
}

void WaitEditText(HWND dialog, int id, const std::string& expected) {
  DWORD start = GetTickCount();
  while (Text(dialog, id) != expected && GetTickCount() - start < kWaitMs) Sleep(20);
  ExpectText(dialog, id, expected.c_str());
}

// Folders chosen in the shell's folder browser, with the maker's suffix.
// The browser also writes the chosen folder's display name into a buffer
// of the caller; that must not end up as a folder text: going back and
// forward again must show the work folder as before. (Windows writes the
// folder's shown name there, "Browse Work e2e ..."; Wine 8 writes its
// path. Either differs from the work folder the page must show.)
void BrowserFillsTheEdits() {
  RequireNoInstallation();
  // At the root of drive C:, a short walk through the browser's tree.
  std::string drive = "C:";
  const std::string kWorkName = Format("Browse Work e2e %lu", GetCurrentProcessId()),
                    kInstallName = Format("Browse App e2e %lu", GetCurrentProcessId());
  for (const std::string& name : {kWorkName, kInstallName}) {
    std::string folder = drive + "\\" + name;
    if (FolderExists(folder)) Fail("%s exists before the scenario; the prefix is not clean", folder.c_str());
    Defer([folder] {
      if (!RemoveTree(folder)) Fail("cannot remove %s", folder.c_str());
    });
    MakeFolder(folder);
  }
  Process setup = StartInstaller();
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  BrowseFor(setup, folderPage, IDC_FOLDER_WORK_BROWSE, kWorkName);
  Step("the work folder browsed for");
  WaitEditText(folderPage, IDC_FOLDER_WORK_EDIT, drive + "\\" + kWorkName + kFolderSuffix);
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, DefaultInstallDir().c_str());

  Step("\"< Назад\", then \"Далее >\"");
  Click(folderPage, IDC_FOLDER_BACK);
  WaitHidden(folderPage, "the folder page");
  folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  Step("the new folder page");
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, DefaultInstallDir().c_str());
  ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, DefaultWorkDir().c_str());

  BrowseFor(setup, folderPage, IDC_FOLDER_INSTALL_BROWSE, kInstallName);
  Step("the install folder browsed for: both edits");
  std::string chosen = drive + "\\" + kInstallName + kFolderSuffix;
  WaitEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, chosen);
  ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, chosen.c_str());
  Click(folderPage, IDC_FOLDER_CANCEL);
  if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
  if (FolderExists(drive + "\\" + kInstallName + "\\Orvelstane")) Fail("browsing alone made a folder");
}

}  // namespace

std::vector<Scenario> InstallScenarios() {
  return {
      {"folders.install_with_defaults", InstallWithDefaults},
      {"folders.install_into_chosen_folders", InstallIntoChosenFolders},
      {"folders.install_twice", InstallTwice},
      {"folders.install_while_one_is_registered_elsewhere", InstallWhileOneIsRegisteredElsewhere},
      {"folders.refuses_folder_that_cannot_be_made", RefusesFolderThatCannotBeMade},
      {"folders.too_long_refused_longest_installed", RefusesTooLongFolder},
      {"folders.missing_environment_falls_back", MissingEnvironmentFallsBack},
      {"folders.browser_fills_the_edits", BrowserFillsTheEdits},
      {"folders.ways_out_exit_0", WaysOutExit0},
      {"folders.back_then_run", BackThenRun},
  };
}
