// What keeps a half-made installation off the machine: a cancelled, closed,
// interrupted or failed Install leaves the machine exactly as it was; the
// folder page takes a typed folder exactly or refuses it before anything is
// made; a second installer does not start beside the first; and Remove finds
// a way out when the installation's files are gone.
//
// "Exactly as it was" is judged by an image of everything an installation
// can touch: every file beneath the scenario's scratch folder (byte for
// byte), the uninstall entry and the file-type keys in both registry views,
// and both shortcuts, taken before the run and compared after it. Folders
// are not in the image: a failed run keeps the folders it made.
//
// The runs that must be caught in the middle use the "large" variant of the
// installer (20 MB of data after Vantorel.exe, see installer_variants.cmake);
// the others use the installer under test with the shipped payload.
#include <windows.h>
#include <shlobj.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_progress_paths.h"
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"

namespace {

const char kErrorCaption[] = "Ошибка";
const char kQuestionCaption[] = "Установка Vantorel";
const char kInstallerTitle[] = "Установка приложения Vantorel";
const char kRemoveCaption[] = "Не удалось запустить Uninstall.exe";
const char kUninstallerCaption[] = "Удаление Vantorel";
// Either program's, when the other (or a second copy) runs.
const char kAnotherProgramRunsText[] =
    "Уже работает установщик или программа удаления Vantorel. Дождитесь окончания её работы и запустите программу "
    "снова.";
const char kCannotKeepText[] =
    "Невозможно заменить файл установки, возможно он используется другой программой или нет прав:";
const char kFileFailedText[] = "Невозможно создать файл(ы) установки, возможно нет прав";
const char kWriteFailedText[] = "Невозможно записать файл(ы) установки, возможно нет места на диске";

// 20 MB of data after Vantorel.exe.
std::string LargeInstaller() { return WindowsPath(E2E_LARGE_INSTALLER); }
// The shipped payload.
std::string HoldInstaller() { return WindowsPath(E2E_HOLD_INSTALLER); }
// The shipped program files, and work data of 200 KB more.
std::string BigWorkInstaller() { return WindowsPath(E2E_BIG_WORK_INSTALLER); }

// ---------------------------------------------------------------- steps

void ExpectExit0(Process& setup, const char* after) {
  Step("wait for the installer to end after %s", after);
  DWORD code = setup.WaitExit(kRunMs);
  if (code != 0) Fail("the installer ended with exit code %lu after %s, expected 0", code, after);
}

// Through the folder page into the two folders; returns the progress page.
HWND StartInstall(const Process& setup, const std::string& installDir, const std::string& workDir) {
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir);
  SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, workDir);
  return GoOnToProgress(setup, folderPage);
}

// The large variant's run is held at this file, one of its data (file 0 is
// Vantorel.exe), with megabytes still to write after it.
const int kHeldFile = 3;

void WaitHeldInData(const Process& setup, HWND page, TestHold& hold, const std::string& installDir) {
  hold.WaitHeld(setup);
  std::string data = installDir + "\\data\\";
  if (_strnicmp(Text(page, IDC_PROGRESS_FILE_PATH).c_str(), data.c_str(), data.size()) != 0)
    Fail("IDC_PROGRESS_FILE_PATH reads \"%s\" while held, expected a file beneath %s",
         Text(page, IDC_PROGRESS_FILE_PATH).c_str(), data.c_str());
}

HWND WaitQuestion(const Process& setup) {
  Step("wait for the cancel question");
  HWND box = WaitMessageBox(setup, kQuestionCaption);
  if (MessageBoxButtons(box) != std::vector<int>{IDYES, IDNO}) Fail("the question does not offer Yes and No alone");
  return box;
}

// The run's error message, OK, then "Закрыть", which ends the installer.
void CloseFailedRun(Process& setup, HWND page, const char* text) {
  Step("wait for the error message");
  HWND box = WaitMessageBox(setup, kErrorCaption, kRunMs);
  if (MessageBoxText(box) != text)
    Fail("the message reads \"%s\", expected \"%s\"", MessageBoxText(box).c_str(), text);
  PressMessageBoxButton(box, IDOK);
  Step("press \"Закрыть\"");
  DWORD start = GetTickCount();
  while (Text(page, IDC_PROGRESS_BUTTON) != "Закрыть") {
    if (GetTickCount() - start > kWaitMs)
      Fail("IDC_PROGRESS_BUTTON reads \"%s\", expected \"Закрыть\"", Text(page, IDC_PROGRESS_BUTTON).c_str());
    Sleep(20);
  }
  Click(page, IDC_PROGRESS_BUTTON);
  ExpectExit0(setup, "\"Закрыть\"");
}

// ---------------------------------------------------------------- scenarios

// While the payload's check runs (held before it reads, as on slow media,
// in the large variant), the page whose "Далее >" needs its verdict waits
// with its messages handled: it answers, takes no second press, and goes on
// once the verdict is in. Run as well as Install.
void PagesAnswerWhileTheCheckRuns() {
  static const struct {
    const char* what;
    bool run;
  } kCases[] = {
      {"the folder page's \"Далее >\" for Install", false},
      {"the mode page's \"Далее >\" for Run", true},
  };
  for (const auto& c : kCases) {
    RequireNoInstallation();
    SetCase(c.what);
    std::string root = ScratchFolder("vantorel-e2e-check");
    std::string installDir = root + "\\Install", workDir = root + "\\Work", temp = root + "\\Temp";
    std::string report = root + "\\report.txt";
    MakeFolder(temp);
    DeferRemoveInstallation(installDir, workDir);
    TestHold hold;
    Process setup = StartInstaller({TestHold::AtCheck(), "TEMP=" + temp, "VANTOREL_APP_REPORT=" + report,
                                    "VANTOREL_APP_EXIT=1"},
                                   LargeInstaller());
    hold.WaitHeld(setup);
    HWND page = WaitPage(setup, kModePage);
    if (c.run) {
      Click(page, IDC_MODE_RUN);
      WaitChecked(page, IDC_MODE_RUN);
    } else {
      page = OpenFolderPage(setup, IDC_MODE_INSTALL);
      SetEditText(page, IDC_FOLDER_INSTALL_EDIT, installDir);
      SetEditText(page, IDC_FOLDER_WORK_EDIT, workDir);
    }
    Step("press \"Далее >\" while the check is held");
    Click(page, c.run ? IDC_MODE_NEXT : IDC_FOLDER_NEXT);
    DWORD start = GetTickCount();
    while (IsWindowEnabled(page)) {
      if (GetTickCount() - start > kWaitMs) Fail("the page still takes input while it waits for the check");
      Sleep(20);
    }
    Step("the waiting page answers");
    // A sent message is answered only where the page's thread takes messages.
    Settle(page);
    if (FindPage(setup, kProgressPage)) Fail("the page went on before the check's verdict");
    hold.Release();
    HWND progressPage = WaitPage(setup, kProgressPage, kRunMs);
    if (c.run) {
      if (!WaitForFile(report, kRunMs)) Fail("Vantorel.exe was not started after the run");
      ExpectExit0(setup, "the run");
    } else {
      WaitDone(setup, progressPage);
      Finish(setup, progressPage, false);
      if (!FileExists(installDir + "\\Vantorel.exe")) Fail("the Install wrote no Vantorel.exe");
      // The next case starts from a machine without an installation.
      RemoveRegistrationAndShortcuts();
    }
  }
}

// A run stopped in the middle, by each way a user or the system can stop
// it, leaves nothing of the installation: no file, no entry, no shortcut.
void StoppedInstallLeavesNothing() {
  static const struct {
    const char* what;
    void (*stop)(const Process& setup, HWND page, TestHold& hold);
  } kWays[] = {
      {"\"Отмена\" answered Yes",
       [](const Process& setup, HWND page, TestHold& hold) {
         Click(page, IDC_PROGRESS_BUTTON);
         HWND box = WaitQuestion(setup);
         hold.Release();
         PressMessageBoxButton(box, IDYES);
       }},
      // A close asks as "Отмена" does; a second close while the question
      // is open changes nothing.
      {"WM_CLOSE answered Yes",
       [](const Process& setup, HWND page, TestHold& hold) {
         Close(page);
         HWND box = WaitQuestion(setup);
         Step("post WM_CLOSE again while the question is open");
         Close(page);
         // Posted messages are handled in order: once a click posted after
         // the close has ticked the start box off, the close was handled.
         Click(page, IDC_PROGRESS_START_APP);
         DWORD start = GetTickCount();
         while (Checked(page, IDC_PROGRESS_START_APP)) {
           if (GetTickCount() - start > kWaitMs) Fail("the click posted after the close was not handled");
           Sleep(20);
         }
         if (!setup.Running() || FindMessageBox(setup, kQuestionCaption) != box)
           Fail("a close while the question was open changed something: %s", DescribeWindows(setup).c_str());
         hold.Release();
         PressMessageBoxButton(box, IDYES);
       }},
      // The system asks before a logoff or shutdown; the run is cancelled
      // without a question and rolled back before the answer. Released
      // first, the run still has megabytes to write when the query comes; a
      // run that ended before it would leave a registered installation and
      // fail the comparison, never pass it.
      {"the end of the session",
       [](const Process&, HWND page, TestHold& hold) {
         hold.Release();
         Step("send WM_QUERYENDSESSION to the progress page");
         DWORD_PTR result = 0;
         // The installer ends inside the send once it has rolled back.
         SendMessageTimeoutA(page, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kRunMs, &result);
       }},
  };
  for (const auto& way : kWays) {
    RequireNoInstallation();
    SetCase(way.what);
    std::string root = ScratchFolder("vantorel-e2e-stopped");
    std::string installDir = root + "\\Install", workDir = root + "\\Work";
    DeferRemoveInstallation(installDir, workDir);
    Image before = TakeImage(root);
    TestHold hold;
    Process setup = StartInstaller({TestHold::At(kHeldFile)}, LargeInstaller());
    HWND page = StartInstall(setup, installDir, workDir);
    WaitHeldInData(setup, page, hold, installDir);
    Step("%s", way.what);
    way.stop(setup, page, hold);
    ExpectExit0(setup, way.what);
    ExpectImage(before, TakeImage(root), way.what);
  }
}

// A run that fails, on a fresh machine and over an earlier installation
// (in the folder it registered, which an Install then takes), leaves the
// machine as it was: the earlier entry, shortcuts, file types and files
// too. The failures are real: the file system refuses what the run asks
// for.
void FailedInstallLeavesMachineAsItWas() {
  static const struct {
    const char* what;
    bool heldOpen;  // Vantorel.exe open, shared for reading only; else a folder in its place
    bool overEarlier;
  } kCases[] = {
      {"a file held open, fresh machine", true, false},
      {"a folder in a file's place, fresh machine", false, false},
      {"a file held open, over an earlier installation", true, true},
      {"a folder in a file's place, over an earlier installation", false, true},
  };
  for (const auto& c : kCases) {
    RequireNoInstallation();
    SetCase(c.what);
    std::string root = ScratchFolder("vantorel-e2e-failed");
    std::string installDir = root + "\\Install", workDir = root + "\\Work";
    DeferRemoveInstallation(installDir, workDir);
    if (c.overEarlier) InstallThroughPages({installDir, workDir, true, true, false}, {});
    Step("stand Vantorel.exe's place in the way");
    MakeFolder(installDir);
    std::string blocker = installDir + "\\Vantorel.exe";
    if (!c.heldOpen) DeleteFileIfAny(blocker);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.heldOpen) {
      WriteWholeFile(blocker, "an earlier file, held open");
      // Others may read it (the image does), nobody may write it.
      held = CreateFileA(blocker.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
      if (held == INVALID_HANDLE_VALUE) Fail("cannot hold %s open", blocker.c_str());
    } else {
      MakeFolder(blocker);
    }
    Defer([held] {
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    });
    Image before = TakeImage(root);

    Process setup = StartInstaller();
    // On a fresh machine the folder holds a file and no installation of
    // ours: the question comes first, answered Yes.
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, workDir);
    HWND page = GoOnToProgress(setup, folderPage, c.overEarlier ? "" : installDir);
    // A file held open cannot be renamed aside, so it is never written
    // over, and the message names it; a folder in the way fails the
    // file's opening.
    CloseFailedRun(setup, page,
                   c.heldOpen ? (std::string(kCannotKeepText) + "\n" + blocker).c_str() : kFileFailedText);
    ExpectImage(before, TakeImage(root), c.what);
    // The next case starts from a machine without an installation.
    if (c.overEarlier) RemoveRegistrationAndShortcuts();
  }
}

// WM_CLOSE while a Repair writes its first file, answered Yes: the run is
// cancelled and rolled back. The entry, shortcuts, file types, "workpath"
// and every file the run had not reached are as they were; the one file it
// had begun is the rollback's to restore or delete, which this scenario
// does not judge.
void ClosedRepairLeavesTheRest() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-closed-repair");
  std::string installDir = root + "\\Install", workDir = root + "\\Work";
  DeferRemoveInstallation(installDir, workDir);
  InstallThroughPages({installDir, workDir, true, true, false}, {});
  Image before = TakeImage(root);
  TestHold hold;
  Process setup = StartInstaller({TestHold::At(0)}, HoldInstaller());
  HWND page = GoOnToProgress(setup, OpenFolderPage(setup, IDC_MODE_REPAIR));
  hold.WaitHeld(setup);
  // The page is brought up to date before the run holds.
  std::string begun = Text(page, IDC_PROGRESS_FILE_PATH);
  Step("post WM_CLOSE to the progress page while %s is begun", begun.c_str());
  Close(page);
  HWND box = WaitQuestion(setup);
  hold.Release();
  PressMessageBoxButton(box, IDYES);
  ExpectExit0(setup, "WM_CLOSE answered Yes");
  Image after = TakeImage(root);
  if (!before.count(begun)) Fail("IDC_PROGRESS_FILE_PATH named %s, no file of the installation", begun.c_str());
  before.erase(begun);
  after.erase(begun);
  ExpectImage(before, after, "a closed Repair");
}

// Both containers are written, but a shortcut cannot be saved (a folder
// stands where the desktop's shortcut must go): the run fails, and what its
// other steps made, the programs-menu shortcut and the registry entries, is
// taken away with its files.
void FailedShortcutTakesRegistrationAway() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-no-shortcut");
  std::string installDir = root + "\\Install", workDir = root + "\\Work";
  DeferRemoveInstallation(installDir, workDir);
  std::string blocker = DesktopShortcutPath();
  Step("a folder where the desktop shortcut must go");
  MakeFolder(blocker);
  Defer([blocker] { RemoveTree(blocker); });
  Image before = TakeImage(root);
  Process setup = StartInstaller();
  HWND page = StartInstall(setup, installDir, workDir);
  CloseFailedRun(setup, page, "Невозможно создать ярлык на рабочем столе");
  ExpectImage(before, TakeImage(root), "a failed shortcut");
}

// Sets an edit's text as wide characters, as a user types them: the ANSI
// text of the edit would be a best-fit copy.
void SetEditWideText(HWND dialog, int id, const std::wstring& text) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(Control(dialog, id), WM_SETTEXT, 0, (LPARAM)text.c_str(), SMTO_ABORTIFHUNG, 5000, &result))
    Fail("no answer to WM_SETTEXT from control %d", id);
}

std::wstring Wide(const std::string& ansi) {
  wchar_t text[1024];
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, text, 1024);
  return n > 0 ? std::wstring(text) : std::wstring();
}

std::string WindowsFolder() {
  char folder[MAX_PATH];
  UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  return std::string(folder, length);
}

// The folder cases: what is typed, and the message that refuses it; the
// page stays, and nothing is made beneath the scratch folder (which holds
// only the file that two cases need). ROOT stands for the scratch folder.
void TypedFoldersRefused() {
  const std::string kNotAbsolute =
      "Укажите полный путь к папке, начиная с буквы диска или с имени сервера "
      "(например, C:\\Vantorel или \\\\server\\share\\Vantorel):\n";
  const std::string kRoot =
      "Нельзя устанавливать в корень диска или общей сетевой папки, где файлы программы смешались бы с "
      "чужими; укажите папку внутри (например, C:\\Vantorel):\n";
  const std::string kBadName = "Недопустимое имя в пути к папке: ";
  const std::string kThroughFile = "Папку нельзя создать: на её месте или на пути к ней находится файл\n";
  const std::string kCodePage =
      "Путь к папке содержит символ U+%s, которого нет в кодировке Windows (1251).\n"
      "Выберите папку, имя которой состоит из русских или латинских букв, цифр и знаков.";
  std::string windows = WindowsFolder();
  std::string windowsDrive = windows.substr(0, 2);
  struct Case {
    std::wstring install;  // typed; L"" keeps a good install folder
    std::wstring work;     // typed; L"" keeps a good work folder
    std::string message;
  };
  std::string root = ScratchFolder("vantorel-e2e-typed");
  std::wstring wroot = Wide(root);
  std::string file = root + "\\afile";
  WriteWholeFile(file, "a file, not a folder");
  const Case kCases[] = {
      {wroot + L"\\Caf\u00e9", L"", Format(kCodePage.c_str(), "00E9")},
      {L"", wroot + L"\\\u4e2d", Format(kCodePage.c_str(), "4E2D")},
      {L"relonly", L"", kNotAbsolute + "relonly"},
      {L"", L"relw", kNotAbsolute + "relw"},
      {L"\\Vantorel", L"", kNotAbsolute + "\\Vantorel"},
      {L"\\\\server", L"", kNotAbsolute + "\\\\server"},
      {L"\\\\.\\C:\\Vantorel", L"", kNotAbsolute + "\\\\.\\C:\\Vantorel"},
      {L"C:\\", L"", kRoot + "C:\\"},
      {L"", Wide(windowsDrive + "\\x\\.."), kRoot + windowsDrive + "\\"},
      {L"//server/share/", L"", kRoot + "\\\\server\\share"},
      {L"\\\\server\\share\\Vantorel\\..", L"", kRoot + "\\\\server\\share"},
      {L"\\\\server\\NUL\\Vantorel", L"", kBadName + "\"NUL\" это имя устройства Windows"},
      {L"", L"\\\\server\\share\\Data ", kBadName + "\"Data \" оканчивается пробелом, который Windows отбросит"},
      {wroot + L"\\Vantorel.", L"", kBadName + "\"Vantorel.\" оканчивается точкой, которую Windows отбросит"},
      {wroot + L"\\Vantorel. ", L"", kBadName + "\"Vantorel. \" оканчивается пробелом, который Windows отбросит"},
      {wroot + L"\\Dir \\Vantorel", L"", kBadName + "\"Dir \" оканчивается пробелом, который Windows отбросит"},
      {L"C:\\NUL", L"", kBadName + "\"NUL\" это имя устройства Windows"},
      {L"", wroot + L"\\com1.txt\\Data", kBadName + "\"com1.txt\" это имя устройства Windows"},
      {wroot + L"\\a<b", L"", kBadName + "\"a<b\" содержит недопустимый символ"},
      {Wide(file), L"", kThroughFile + file},
      {Wide(file + "\\Vantorel"), L"", kThroughFile + file},
      {Wide(windowsDrive + "\\Program Files\\..\\" + windows.substr(3) + "\\System32"), L"",
       "Нельзя устанавливать в папку Windows:\n" + windows + "\\System32"},
      {L"", Wide(windows), "Нельзя устанавливать в папку Windows:\n" + windows},
  };
  Process setup = StartInstaller();
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  for (const Case& c : kCases) {
    SetCase(c.message);
    Step("type the folders");
    SetEditWideText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.install.empty() ? wroot + L"\\Install" : c.install);
    SetEditWideText(folderPage, IDC_FOLDER_WORK_EDIT, c.work.empty() ? wroot + L"\\Work" : c.work);
    Step("press \"Далее >\"");
    Click(folderPage, IDC_FOLDER_NEXT);
    // The refusal names the field it refuses.
    ExpectRefused(setup, folderPage, (c.install.empty() ? "Рабочая папка:\n" : "Папка установки:\n") + c.message);
    Step("check that nothing was made");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((root + "\\*").c_str(), &found);
    std::string entries;
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        if (name != "." && name != ".." && name != "afile") entries += " " + name;
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    if (!entries.empty()) Fail("the refused folders made%s beneath %s", entries.c_str(), root.c_str());
    // A relative folder would have been made in the current folder, which
    // the installer shares with the driver.
    for (const char* made : {"relonly", "relw"})
      if (FolderExists(made)) Fail("the relative folder %s was made", made);
  }
  SetCase("");
  Step("press \"Отмена\"");
  Click(folderPage, IDC_FOLDER_CANCEL);
  ExpectExit0(setup, "\"Отмена\"");
}

// Typed texts that name a folder in another form are installed into its
// canonical form, which the edit shows and the registry and "workpath" hold.
void TypedFoldersMadeCanonical() {
  struct Case {
    std::string install, work;                    // typed, after ROOT
    std::string canonicalInstall, canonicalWork;  // after ROOT
  };
  const Case kCases[] = {
      {"\\a\\..\\Inst//x\\\\y\\", "\\Inst\\x\\y\\.\\Data", "\\Inst\\x\\y", "\\Inst\\x\\y\\Data"},
      {"?", "\\Work", "\\Prefixed", "\\Work"},
  };
  for (const Case& c : kCases) {
    RequireNoInstallation();
    std::string root = ScratchFolder("vantorel-e2e-canonical");
    std::string install = c.install == "?" ? "\\\\?\\" + root + "\\Prefixed" : root + c.install;
    SetCase(install);
    std::string installDir = root + c.canonicalInstall, workDir = root + c.canonicalWork;
    DeferRemoveInstallation(installDir, workDir);
    // A file of someone else's in the install folder: Install asks before it
    // goes on, and the page, which the progress page then destroys, can be
    // read while it asks.
    MakeFolder(installDir);
    WriteWholeFile(installDir + "\\other.txt", "someone else's");
    Process setup = StartInstaller();
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, install);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, root + c.work);
    Step("press \"Далее >\"; the question for the install folder");
    Click(folderPage, IDC_FOLDER_NEXT);
    WaitMessageBox(setup, kForeignFolderCaption);
    Step("the edits show the canonical folders");
    ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir.c_str());
    ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, workDir.c_str());
    AnswerForeignFolderQuestion(setup, installDir, IDYES);
    HWND progressPage = WaitPage(setup, kProgressPage);
    WaitDone(setup, progressPage);
    Finish(setup, progressPage, false);
    ExpectPayloadInstalled(installDir, workDir);
    ExpectWorkpath(installDir, c.canonicalWork == "\\Work" ? workDir : ".\\Data");
    std::string location;
    if (!RegReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", &location, kView64) ||
        location != installDir)
      Fail("InstallLocation reads \"%s\", expected \"%s\"", location.c_str(), installDir.c_str());
    RemoveRegistrationAndShortcuts();
  }
}

ULONGLONG StagedBytes(const std::string& folder) {
  ULONGLONG total = 0;
  for (const std::string& relative : PayloadFiles(folder)) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA((folder + "\\" + relative).c_str(), GetFileExInfoStandard, &data))
      Fail("cannot read the size of %s\\%s", folder.c_str(), relative.c_str());
    total += (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return total;
}

// Fills drive T: (a small tmpfs, see tests/unit/extract_tmpfs.sh) until it
// takes no more; the filler goes when the scenario ends.
void FillDrive(const std::string& filler) {
  HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot create %s", filler.c_str());
  Defer([filler] { DeleteFileIfAny(filler); });
  static char block[65536];
  for (DWORD size = sizeof block; size > 0; size /= 2) {
    DWORD written = 0;
    while (WriteFile(file, block, size, &written, NULL) && written == size) {
    }
  }
  CloseHandle(file);
}

// A drive without room for the payload's part is refused on the folder page,
// with what is needed and what is free, before anything is made; the other
// folder on a drive with room changes nothing.
void FullDriveRefused() {
  if (GetFileAttributesA("T:\\") == INVALID_FILE_ATTRIBUTES)
    Skip("no drive T: here (a small tmpfs, mounted only as root)");
  FillDrive("T:\\vantorel-e2e-filler");
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExA("T:\\", &available, NULL, NULL)) Fail("cannot read the free space of T:");
  unsigned long freeKb = (unsigned long)(available.QuadPart / 1024);
  ULONGLONG appBytes = StagedBytes(PayloadAppFolder()), workBytes = StagedBytes(PayloadWorkFolder());
  std::string root = ScratchFolder("vantorel-e2e-full");
  // The same tmpfs is the share \\vantorel-full\disk (extract_tmpfs.sh):
  // its free space is asked of the share.
  const std::string share = "\\\\vantorel-full\\disk";
  const struct {
    const char* what;
    std::string install, work;
    ULONGLONG needed;
    std::string volume;
  } kCases[] = {
      {"the work folder on the full drive", root + "\\Install", "T:\\Work", workBytes, "T:\\"},
      {"the install folder on the full drive", "T:\\Install", root + "\\Work", appBytes, "T:\\"},
      {"both on the full drive, counted together", "T:\\Install", "T:\\Work", appBytes + workBytes, "T:\\"},
      {"the install folder on the full share", share + "\\Install", root + "\\Work", appBytes, share + "\\"},
  };
  Process setup = StartInstaller();
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  for (const auto& c : kCases) {
    SetCase(c.what);
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.install);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, c.work);
    Click(folderPage, IDC_FOLDER_NEXT);
    ExpectRefused(setup, folderPage,
                  Format("Недостаточно места на диске %s\nНужно: %lu КБ, свободно: %lu КБ", c.volume.c_str(),
                         (unsigned long)((c.needed + 1023) / 1024), freeKb));
    for (const std::string& folder : {c.install, c.work})
      if (FolderExists(folder)) Fail("the refused folder %s was made", folder.c_str());
  }
  SetCase("");
  Click(folderPage, IDC_FOLDER_CANCEL);
  ExpectExit0(setup, "\"Отмена\"");
}

// The work folder's drive fills while the run is held at the work data, all
// program files written: the write fails, and the machine is as it was, on
// a fresh machine and over an earlier installation (in the same install
// folder, its work data elsewhere). The work data has a file of several
// pieces, so that something is still to be written once the drive is full,
// whichever of its files the run is held at.
void FilledDriveLeavesMachineAsItWas() {
  if (GetFileAttributesA("T:\\") == INVALID_FILE_ATTRIBUTES)
    Skip("no drive T: here (a small tmpfs, mounted only as root)");
  int workFile = int(PayloadFiles(PayloadAppFolder()).size());  // the first of container 110
  for (bool overEarlier : {false, true}) {
    const char* what = overEarlier ? "over an earlier installation" : "fresh machine";
    RequireNoInstallation();
    SetCase(what);
    std::string root = ScratchFolder("vantorel-e2e-filled");
    std::string installDir = root + "\\Install", workDir = "T:\\Work";
    DeferRemoveInstallation(installDir, root + "\\Work");
    DeferRemoveInstallation(installDir, workDir);
    if (overEarlier) InstallThroughPages({installDir, root + "\\Work", true, true, false}, {});
    Image before = TakeImage(root);
    Image beforeOnT = TakeImage("T:");
    TestHold hold;
    Process setup = StartInstaller({TestHold::At(workFile)}, BigWorkInstaller());
    HWND page = StartInstall(setup, installDir, workDir);
    hold.WaitHeld(setup);
    Step("fill drive T: while the run is held");
    FillDrive("T:\\vantorel-e2e-filler");
    hold.Release();
    CloseFailedRun(setup, page, kWriteFailedText);
    DeleteFileIfAny("T:\\vantorel-e2e-filler");
    ExpectImage(before, TakeImage(root), what);
    ExpectImage(beforeOnT, TakeImage("T:"), what);
    if (overEarlier) RemoveRegistrationAndShortcuts();
  }
}

// A second installer says that one runs and ends with 0; the first goes on.
void SecondInstanceEnds() {
  Process first = StartInstaller();
  Step("wait for the first installer's mode page");
  HWND page = WaitPage(first, kModePage);
  Process second = StartInstaller();
  Step("wait for the second installer's message");
  HWND box = WaitMessageBox(second, kInstallerTitle);
  std::string text = MessageBoxText(box);
  if (text != kAnotherProgramRunsText) Fail("the message reads \"%s\"", text.c_str());
  if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("the message has other buttons than OK");
  PressMessageBoxButton(box, IDOK);
  ExpectExit0(second, "the second installer's message");
  if (!first.Running() || FindPage(first, kModePage) != page) Fail("the first installer did not go on");
  Step("end the first installer");
  Click(page, IDC_MODE_CANCEL);
  ExpectExit0(first, "\"Отмена\" on the first installer");
  Step("a third one starts now that none runs");
  Process third = StartInstaller();
  Click(WaitPage(third, kModePage), IDC_MODE_CANCEL);
  ExpectExit0(third, "\"Отмена\" on the third installer");
}

// The installer and the installed Uninstall.exe exclude each other: either
// started while the other shows its pages or its question says so and
// changes nothing (the uninstaller after a moment's wait, for the installer
// that starts it ends right after).
void InstallerAndUninstallerExcludeEachOther() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-one-program");
  std::string installDir = root + "\\Install", workDir = root + "\\Work";
  DeferRemoveInstallation(installDir, workDir);
  InstallThroughPages({installDir, workDir, false, false, false}, {});
  std::string uninstaller = installDir + "\\Uninstall.exe";

  Process installer = StartInstaller();
  HWND page = WaitPage(installer, kModePage);
  Step("start Uninstall.exe while the installer shows its mode page");
  Process early = StartProgram(uninstaller);
  HWND box = WaitMessageBox(early, kUninstallerCaption, kRunMs);
  if (MessageBoxText(box) != kAnotherProgramRunsText) Fail("the uninstaller says \"%s\"", MessageBoxText(box).c_str());
  PressMessageBoxButton(box, IDOK);
  DWORD code = early.WaitExit(kWaitMs);
  if (code != 5) Fail("the uninstaller ended with exit code %lu, expected 5", code);
  if (!FileExists(installDir + "\\Vantorel.exe")) Fail("the refused uninstaller removed Vantorel.exe");
  Click(page, IDC_MODE_CANCEL);
  ExpectExit0(installer, "\"Отмена\"");

  Step("start the installer while Uninstall.exe asks its question");
  Process uninstall = StartProgram(uninstaller);
  HWND question = WaitMessageBox(uninstall, kUninstallerCaption, kRunMs);
  if (MessageBoxText(question) != "Удалить Vantorel и все его компоненты?")
    Fail("the uninstaller asks \"%s\"", MessageBoxText(question).c_str());
  Process late = StartInstaller();
  box = WaitMessageBox(late, kInstallerTitle);
  if (MessageBoxText(box) != kAnotherProgramRunsText) Fail("the installer says \"%s\"", MessageBoxText(box).c_str());
  PressMessageBoxButton(box, IDOK);
  ExpectExit0(late, "its message");
  PressMessageBoxButton(question, IDNO);
  code = uninstall.WaitExit(kWaitMs);
  if (code != 4) Fail("the uninstaller ended with exit code %lu after No, expected 4", code);
  if (!FileExists(installDir + "\\Vantorel.exe")) Fail("Vantorel.exe is gone");
}

// Remove with the install folder gone asks whether to take away what is
// left of the registration: No leaves it all, Yes removes the entry in both
// views, the shortcuts it records and the file types that point at it.
void RemoveWithFilesGone() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-files-gone");
  std::string installDir = root + "\\Install", workDir = root + "\\Work";
  DeferRemoveInstallation(installDir, workDir);
  InstallThroughPages({installDir, workDir, true, true, false}, {});
  Step("delete the install folder by hand");
  if (!RemoveTree(installDir)) Fail("cannot delete %s", installDir.c_str());
  Image before = TakeImage(root);
  for (int answer : {IDNO, IDYES}) {
    const char* what = answer == IDYES ? "answered Yes" : "answered No";
    SetCase(what);
    Process setup = StartInstaller();
    Step("mark \"Удалить\", press \"Далее >\"");
    HWND page = WaitPage(setup, kModePage);
    ChooseMode(page, IDC_MODE_REMOVE);
    HWND box = WaitMessageBox(setup, kRemoveCaption);
    std::string expected = "Файлы установленной программы не найдены:\n" + installDir +
                           "\n\nУдалить то, что осталось от установки (запись в списке программ, ярлыки и типы файлов)?";
    ExpectMessageBoxText(box, expected);
    if (MessageBoxButtons(box) != std::vector<int>{IDYES, IDNO}) Fail("the message does not offer Yes and No alone");
    PressMessageBoxButton(box, answer);
    ExpectExit0(setup, what);
    if (answer == IDNO) ExpectImage(before, TakeImage(root), what);
  }
  Step("check what is left after Yes");
  Image after = TakeImage(root);
  for (const auto& part : after) {
    bool registration = part.first.compare(0, 4, "HKLM") == 0 || part.first.compare(0, 4, "HKCR") == 0 ||
                        part.first == DesktopShortcutPath() || part.first == ProgramsShortcutPath();
    if (registration && part.second != "(no key)" && part.second != "(no file)")
      Fail("%s is left after Yes", part.first.c_str());
    if (!registration && before.at(part.first) != part.second) Fail("%s changed", part.first.c_str());
  }
  if (IsVistaOrLaterSystem() && FolderExists(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Orvelstane"))
    Fail("the empty programs-menu folder Orvelstane is left");
}

// Remove with Uninstall.exe gone and the rest of the installation there:
// the installer removes by the installation's record, as the uninstaller
// would. Every file the run wrote goes, the user's file and its folder
// stay, and so does nothing else of the installation.
void RemoveWithoutUninstallerRemovesByTheRecord() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-no-uninstaller");
  std::string installDir = root + "\\Install", workDir = root + "\\Work";
  DeferRemoveInstallation(installDir, workDir);
  InstallThroughPages({installDir, workDir, true, true, false}, {});
  Step("delete Uninstall.exe, leave a file of the user's");
  if (!DeleteFileIfAny(installDir + "\\Uninstall.exe")) Fail("cannot delete Uninstall.exe");
  std::string mine = installDir + "\\docs\\my notes.txt";
  WriteWholeFile(mine, "the user's");
  Process setup = StartInstaller();
  HWND page = WaitPage(setup, kModePage);
  ChooseMode(page, IDC_MODE_REMOVE);
  HWND box = WaitMessageBox(setup, kRemoveCaption);
  std::string expected = "Программа удаления Vantorel не найдена в папке:\n" + installDir +
                         "\n\nУдалить Vantorel по записи об установке (файлы, которые записала установка, её рабочие "
                         "данные, ярлыки, типы файлов и запись в списке программ)?";
  ExpectMessageBoxText(box, expected);
  PressMessageBoxButton(box, IDYES);
  ExpectExit0(setup, "Yes");
  Step("check what is left");
  std::vector<std::string> left = ListFilesBeneath(root);
  if (left != std::vector<std::string>{"Install\\docs\\my notes.txt"}) {
    std::string names;
    for (const std::string& file : left) names += "\n  " + file;
    Fail("left beneath %s:%s", root.c_str(), names.c_str());
  }
  if (FolderExists(workDir)) Fail("the work folder %s is left", workDir.c_str());
  for (REGSAM view : {kView64, kView32}) {
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view)) Fail("the uninstall entry is left (%s)", ViewName(view));
    for (const char* key : kFileTypeKeys)
      if (RegKeyExists(HKEY_CLASSES_ROOT, key, view)) Fail("HKCR\\%s is left (%s)", key, ViewName(view));
  }
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    if (FileExists(link)) Fail("the shortcut %s is left", link.c_str());
}

// Remove with Uninstall.exe gone and no log that can be read: nothing says
// which of the folder's files are the installation's, so they stay, and
// both the question and the last message say so and name the folder (never
// that the files are not found while they are there); the registration
// goes.
void RemoveWithoutUninstallerOrLogSaysTheFilesStay() {
  const std::string kMissing = "Журнала установки в ней нет", kDamaged = "Журнал установки в ней не удалось прочитать";
  const struct {
    const char* what;
    bool logDamaged;  // else deleted
    bool workpath;    // kept, else deleted too
    const std::string& logText;
  } kCases[] = {
      {"the log deleted", false, true, kMissing},
      {"the log damaged", true, true, kDamaged},
      {"the log and workpath deleted", false, false, kMissing},
  };
  for (const auto& c : kCases) {
    RequireNoInstallation();
    SetCase(c.what);
    std::string root = ScratchFolder("vantorel-e2e-no-log");
    std::string installDir = root + "\\Install", workDir = root + "\\Work";
    DeferRemoveInstallation(installDir, workDir);
    InstallThroughPages({installDir, workDir, true, true, false}, {});
    Step("%s, Uninstall.exe deleted", c.what);
    std::string log = installDir + "\\vantorel-installation.log";
    if (!DeleteFileIfAny(installDir + "\\Uninstall.exe")) Fail("cannot delete Uninstall.exe");
    if (c.logDamaged)
      WriteWholeFile(log, "not a log\n");
    else if (!DeleteFileIfAny(log))
      Fail("cannot delete %s", log.c_str());
    if (!c.workpath && !DeleteFileIfAny(installDir + "\\workpath")) Fail("cannot delete workpath");

    Process setup = StartInstaller();
    HWND page = WaitPage(setup, kModePage);
    ChooseMode(page, IDC_MODE_REMOVE);
    HWND box = WaitMessageBox(setup, kRemoveCaption);
    std::string expected = "Программа удаления Vantorel не найдена в папке:\n" + installDir + "\n\n" + c.logText +
                           ", поэтому файлы программы и рабочие данные останутся. Удалить запись в списке программ, "
                           "ярлыки и типы файлов?";
    if (MessageBoxText(box) != expected)
      Fail("the question reads\n\"%s\"\nexpected\n\"%s\"", MessageBoxText(box).c_str(), expected.c_str());
    PressMessageBoxButton(box, IDYES);
    WaitHidden(box, "the question");
    box = WaitMessageBox(setup, kRemoveCaption);
    expected = "Запись в списке программ, ярлыки и типы файлов удалены. Файлы программы остались в папке (удалите их "
               "вручную):\r\n" + installDir;
    if (c.workpath) expected += "\r\nРабочие данные остались в папке:\r\n" + workDir;
    if (MessageBoxText(box) != expected)
      Fail("the last message reads\n\"%s\"\nexpected\n\"%s\"", MessageBoxText(box).c_str(), expected.c_str());
    PressMessageBoxButton(box, IDOK);
    ExpectExit0(setup, "the last message");

    Step("%s: the files stay, the registration is gone", c.what);
    for (const std::string& file : PayloadFiles(PayloadAppFolder()))
      if (file != "Uninstall.exe" && !FileExists(installDir + "\\" + file)) Fail("%s is gone", file.c_str());
    for (const std::string& file : PayloadFiles(PayloadWorkFolder()))
      if (!FileExists(workDir + "\\" + file)) Fail("the work file %s is gone", file.c_str());
    for (REGSAM view : {kView64, kView32})
      if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view)) Fail("the uninstall entry is left (%s)", ViewName(view));
    for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
      if (FileExists(link)) Fail("the shortcut %s is left", link.c_str());
  }
}

// An entry edited to record a user's file as its desktop shortcut, the
// installation's files gone: Remove's Yes takes the entry away and leaves
// the file, which is no Vantorel.lnk in a shortcut folder.
void RemoveWithoutUninstallerLeavesAShortcutThatIsNotOurs() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-not-our-shortcut");
  std::string installDir = root + "\\Install", mine = root + "\\my notes.txt";
  WriteWholeFile(mine, "the user's");
  Defer([] {
    for (REGSAM view : {kView64, kView32}) DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, view);
  });
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", installDir, kView64);
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "TableShortcut", mine, kView64);
  Process setup = StartInstaller();
  HWND page = WaitPage(setup, kModePage);
  ChooseMode(page, IDC_MODE_REMOVE);
  PressMessageBoxButton(WaitMessageBox(setup, kRemoveCaption), IDYES);
  ExpectExit0(setup, "Yes");
  if (!FileExists(mine) || ReadWholeFile(mine) != "the user's") Fail("Remove deleted %s", mine.c_str());
  if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, kView64)) Fail("the uninstall entry is left");
}

// Install into a folder that holds a user's files and no installation of
// ours asks first, naming the folder: No leaves the folder page with
// nothing made or changed; Yes installs.
void InstallIntoAFolderOfSomeoneElsesAsksFirst() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-foreign");
  std::string tools = root + "\\Tools", workDir = root + "\\Work";
  DeferRemoveInstallation(tools, workDir);
  MakeFolder(tools + "\\tools");
  WriteWholeFile(tools + "\\readme.txt", "the user's readme\r\n");
  WriteWholeFile(tools + "\\tools\\settings.ini", "[the user's]\r\n");
  Image before = TakeImage(root);
  Process setup = StartInstaller();
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, tools);
  SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, workDir);
  Step("press \"Далее >\" and answer No");
  Click(folderPage, IDC_FOLDER_NEXT);
  AnswerForeignFolderQuestion(setup, tools, IDNO);
  Settle(folderPage);
  if (FindPage(setup, kProgressPage)) Fail("the progress page opened after No");
  if (FindPage(setup, kFolderPage) != folderPage) Fail("the folder page is gone: %s", DescribeWindows(setup).c_str());
  if (FolderExists(workDir)) Fail("No made the work folder %s", workDir.c_str());
  ExpectImage(before, TakeImage(root), "No");
  Step("press \"Далее >\" again and answer Yes");
  HWND progress = GoOnToProgress(setup, folderPage, tools);
  WaitDone(setup, progress);
  Finish(setup, progress, false);
  ExpectPayloadInstalled(tools, workDir);
}

// An uninstall entry naming a folder that holds no installation of ours
// (no log, no workpath, no Uninstall.exe): Repair refuses it before the
// folder page, and the user's file there stays as it was.
void RepairOfAFolderWithoutAnInstallationRefused() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-repair-foreign");
  std::string folder = root + "\\Tools";
  MakeFolder(folder);
  WriteWholeFile(folder + "\\readme.txt", "the user's readme\r\n");
  Defer([] {
    for (REGSAM view : {kView64, kView32}) DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, view);
  });
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", folder, kView64);
  Image before = TakeImage(root);
  Process setup = StartInstaller();
  HWND page = WaitPage(setup, kModePage);
  Step("mark \"Восстановить\", press \"Далее >\"");
  ChooseMode(page, IDC_MODE_REPAIR);
  HWND box = WaitMessageBox(setup, kErrorCaption);
  std::string expected = "В папке\n" + folder +
                         "\nнет установленного Vantorel (ни журнала установки, ни файла workpath, ни его программы "
                         "удаления Uninstall.exe), поэтому восстанавливать нечего: запись об установке называет "
                         "чужую папку. Выберите \"Установить\", чтобы установить Vantorel заново. Ничего не изменено.";
  ExpectMessageBoxText(box, expected);
  PressMessageBoxButton(box, IDOK);
  WaitHidden(box, "the refusal");
  Settle(page);
  if (FindPage(setup, kFolderPage)) Fail("the folder page opened after the refusal");
  if (FindPage(setup, kModePage) != page) Fail("the mode page is gone: %s", DescribeWindows(setup).c_str());
  Click(page, IDC_MODE_CANCEL);
  ExpectExit0(setup, "\"Отмена\"");
  ExpectImage(before, TakeImage(root), "the refused Repair");
}

}  // namespace

std::vector<Scenario> GuardScenarios() {
  return {
      {"guards.stopped_install_leaves_nothing", StoppedInstallLeavesNothing},
      {"guards.failed_install_leaves_machine_as_it_was", FailedInstallLeavesMachineAsItWas},
      {"guards.failed_shortcut_takes_the_registration_away", FailedShortcutTakesRegistrationAway},
      {"guards.closed_repair_leaves_what_it_had_not_reached", ClosedRepairLeavesTheRest},
      {"guards.pages_answer_while_the_check_runs", PagesAnswerWhileTheCheckRuns},
      {"guards.typed_folders_refused_before_anything_is_made", TypedFoldersRefused},
      {"guards.typed_folders_installed_in_canonical_form", TypedFoldersMadeCanonical},
      {"full_drive.refused_with_the_figures", FullDriveRefused},
      {"full_drive.filled_during_the_run_leaves_machine_as_it_was", FilledDriveLeavesMachineAsItWas},
      {"guards.second_instance_says_so_and_ends", SecondInstanceEnds},
      {"guards.installer_and_uninstaller_exclude_each_other", InstallerAndUninstallerExcludeEachOther},
      {"guards.remove_with_files_gone_offers_to_clean_up", RemoveWithFilesGone},
      {"guards.remove_without_uninstaller_removes_by_the_record", RemoveWithoutUninstallerRemovesByTheRecord},
      {"guards.remove_without_uninstaller_or_log_says_the_files_stay", RemoveWithoutUninstallerOrLogSaysTheFilesStay},
      {"guards.remove_without_uninstaller_leaves_a_shortcut_that_is_not_ours",
       RemoveWithoutUninstallerLeavesAShortcutThatIsNotOurs},
      {"guards.install_into_a_folder_of_someone_elses_asks_first", InstallIntoAFolderOfSomeoneElsesAsksFirst},
      {"guards.repair_of_a_folder_without_an_installation_refused", RepairOfAFolderWithoutAnInstallationRefused},
  };
}
