// What a run leaves of an earlier installation when it does not stand, and
// what a damaged installer leaves: judged by the files on the machine.
//
// - A Repair, or an Install over an earlier installation, that fails on a
//   late file (held open by the driver, another process, without write or
//   delete sharing, as a running program holds its files), or that is
//   cancelled there (the test variant holds the run at that file), leaves
//   every file of the installation byte-identical to before the run, and
//   the application still starts.
// - A Repair ended by force leaves every file as it was or kept beside its
//   new version, and its journal; the next start puts every file back as it
//   was and says so; the next Repair that succeeds leaves no kept file.
// - An installer whose payload was damaged after it was packed (a flipped
//   byte, no checksums, a size, a count or a relativeDir changed and the
//   checksums made to match) writes nothing, says why and ends normally.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "e2e_progress_paths.h"
#include "payload/crc32.h"
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"

namespace {

const char kErrorCaption[] = "Ошибка";
const char kCannotKeepText[] =
    "Невозможно заменить файл установки, возможно он используется другой программой или нет прав:";
const char kDamagedText[] = "Установщик повреждён. Загрузите его заново.";
const char kKeptSuffix[] = ".vantorel-old";
const char kJournalName[] = "vantorel-run.journal";
const char kRepairUndoneText[] = "Прерванное восстановление Vantorel отменено: всё возвращено, как было до него.";

// Relative path -> content of every file beneath a folder.
typedef std::map<std::string, std::string> Files;

Files FilesBeneath(const std::string& folder) {
  Files files;
  for (const std::string& file : ListFilesBeneath(folder)) files[file] = ReadWholeFile(folder + "\\" + file);
  return files;
}

// Both folders as they are, keyed by full path.
Files Snapshot(const std::string& installDir, const std::string& workDir) {
  Files all;
  for (const std::string& folder : {installDir, workDir})
    for (const auto& file : FilesBeneath(folder)) all[folder + "\\" + file.first] = file.second;
  return all;
}

void ExpectAsBefore(const Files& before, const std::string& installDir, const std::string& workDir) {
  Step("every file as before the run");
  Files now = Snapshot(installDir, workDir);
  for (const auto& file : now)
    if (!before.count(file.first)) Fail("%s was not there before the run", file.first.c_str());
  for (const auto& file : before) {
    auto found = now.find(file.first);
    if (found == now.end()) Fail("%s is gone", file.first.c_str());
    if (found->second != file.second)
      Fail("%s differs from before the run (%u bytes, %u before)", file.first.c_str(), (unsigned)found->second.size(),
           (unsigned)file.second.size());
  }
}

// The last program file the run writes: the packer orders the entries by
// their paths, byte by byte.
std::string LastProgramFile() {
  std::vector<std::string> files = PayloadFiles(PayloadAppFolder());
  if (files.size() < 3) Fail("the payload has fewer than three program files");
  return *std::max_element(files.begin(), files.end());
}

void ExpectApplicationStarts(const std::string& installDir, const std::string& workDir) {
  Step("the installed application starts");
  std::string report = ScratchFolder("vantorel-e2e-keep-report") + "\\report.txt";
  Process app = StartProgram(installDir + "\\Vantorel.exe", ApplicationReportEnvironment(report));
  ExpectApplicationReport(WaitApplicationReport(report), installDir, workDir);
  app.WaitExit(kWaitMs);
}

enum Ending { kHeldFile, kCancelled };

struct UnfinishedRun {
  const char* what;
  int modeButton;  // IDC_MODE_INSTALL or IDC_MODE_REPAIR
  Ending ending;
};

// The earlier installation; then a run that ends on the last program file,
// either because the driver holds it open (sharing it for reading only) or
// because the run, held by the test variant right after the first piece of
// that file, is cancelled. Every file before it has been replaced by then.
void RunThatDoesNotStand(const UnfinishedRun& run) {
  RequireNoInstallation();
  SetCase(run.what);
  std::string root = ScratchFolder("vantorel-e2e-keep");
  std::string installDir = root + "\\Kept App", workDir = root + "\\Kept Work";
  DeferRemoveInstallation(installDir, workDir);
  Step("%s: the earlier installation", run.what);
  InstallThroughPages({installDir, workDir, false, false, false}, {});
  MarkInstallation(installDir, workDir, true);
  Files before = Snapshot(installDir, workDir);
  std::vector<std::string> programFiles = PayloadFiles(PayloadAppFolder());
  std::string last = installDir + "\\" + LastProgramFile();

  static HANDLE lock;
  lock = INVALID_HANDLE_VALUE;
  Defer([] {
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
  });
  if (run.ending == kHeldFile) {
    Step("%s: hold %s open, sharing it for reading only", run.what, last.c_str());
    lock = CreateFileA(last.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (lock == INVALID_HANDLE_VALUE) Fail("cannot open %s (error %lu)", last.c_str(), GetLastError());
  }
  TestHold hold;
  Process setup = run.ending == kCancelled
                      ? StartInstaller({TestHold::At(int(programFiles.size()) - 1)}, WindowsPath(E2E_HOLD_INSTALLER))
                      : StartInstaller();
  HWND folderPage = OpenFolderPage(setup, run.modeButton);
  if (run.modeButton == IDC_MODE_INSTALL) {
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, workDir);
    SetCheck(folderPage, IDC_FOLDER_DESKTOP_LINK, false);
    SetCheck(folderPage, IDC_FOLDER_PROGRAMS_LINK, false);
  }
  HWND progressPage = GoOnToProgress(setup, folderPage);
  if (run.ending == kHeldFile) {
    Step("%s: the run fails on the held file and says which", run.what);
    HWND box = WaitMessageBox(setup, kErrorCaption, kRunMs);
    std::string expected = std::string(kCannotKeepText) + "\n" + last;
    if (MessageBoxText(box) != expected)
      Fail("the message reads \"%s\", expected \"%s\"", MessageBoxText(box).c_str(), expected.c_str());
    // Undone before the message: a process ended while it is open leaves
    // the installation as it was.
    ExpectAsBefore(before, installDir, workDir);
    PressMessageBoxButton(box, IDOK);
    WaitHidden(box, "the error message");
    if (HWND second = FindMessageBox(setup, kErrorCaption)) Fail("a second message: %s", MessageBoxText(second).c_str());
    Step("%s: the end page", run.what);
    ExpectText(progressPage, IDC_PROGRESS_BUTTON, "Закрыть");
    ExpectText(progressPage, IDC_PROGRESS_FILE_PATH, "Прежнее состояние восстановлено.");
    ExpectChecked(progressPage, IDC_PROGRESS_START_APP, false);
    ExpectEnabled(progressPage, IDC_PROGRESS_START_APP, false);
    WaitFocus(setup, progressPage, IDC_PROGRESS_BUTTON);
    PressKey(setup, VK_RETURN);
  } else {
    hold.WaitHeld(setup);
    Step("%s: press \"Отмена\" and answer Yes", run.what);
    Click(progressPage, IDC_PROGRESS_BUTTON);
    PressMessageBoxButton(WaitMessageBox(setup, "Установка Vantorel"), IDYES);
    hold.Release();
  }
  if (setup.WaitExit(kRunMs) != 0) Fail("the installer did not end with exit code 0");
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  lock = INVALID_HANDLE_VALUE;

  ExpectAsBefore(before, installDir, workDir);
  ExpectApplicationStarts(installDir, workDir);
}

void RepairFailingOnAHeldFile() { RunThatDoesNotStand({"Repair failing on a held file", IDC_MODE_REPAIR, kHeldFile}); }
void InstallOverFailingOnAHeldFile() {
  RunThatDoesNotStand({"Install over the installation failing on a held file", IDC_MODE_INSTALL, kHeldFile});
}
void RepairCancelled() { RunThatDoesNotStand({"Repair cancelled", IDC_MODE_REPAIR, kCancelled}); }
void InstallOverCancelled() {
  RunThatDoesNotStand({"Install over the installation cancelled", IDC_MODE_INSTALL, kCancelled});
}

// A Repair ended by force in its middle (the test variant held at the last
// program file, then terminated) leaves every earlier file either as it
// was or kept beside its new version under its recognisable name, nothing
// else; the next Repair that succeeds leaves the payload and no kept file.
void RepairAfterARunEndedByForce() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-keep-force");
  std::string installDir = root + "\\Kept App", workDir = root + "\\Kept Work";
  DeferRemoveInstallation(installDir, workDir);
  Step("the earlier installation");
  InstallThroughPages({installDir, workDir, false, false, false}, {});
  MarkInstallation(installDir, workDir, true);
  Files before = Snapshot(installDir, workDir);

  {
    TestHold hold;
    Process setup =
        StartInstaller({TestHold::At(int(PayloadFiles(PayloadAppFolder()).size()) - 1)}, WindowsPath(E2E_HOLD_INSTALLER));
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
    GoOnToProgress(setup, folderPage);
    hold.WaitHeld(setup);
    Step("end the Repair by force");
    if (!TerminateProcess(setup.handle(), 1)) Fail("cannot end the installer (error %lu)", GetLastError());
    setup.WaitExit(kWaitMs);
  }
  Step("every earlier file as it was, or kept beside its new version, and the run's journal");
  Files now = Snapshot(installDir, workDir);
  if (!now.erase(installDir + "\\" + kJournalName)) Fail("the run ended by force left no journal");
  size_t kept = 0;
  for (const auto& file : now) {
    size_t suffix = file.first.size() >= strlen(kKeptSuffix) ? file.first.size() - strlen(kKeptSuffix) : 0;
    bool isKept = file.first.compare(suffix, std::string::npos, kKeptSuffix) == 0;
    std::string original = isKept ? file.first.substr(0, suffix) : file.first;
    auto earlier = before.find(original);
    if (earlier == before.end()) Fail("%s was not there before the run", file.first.c_str());
    if (isKept) {
      ++kept;
      if (file.second != earlier->second) Fail("%s does not hold the file as it was", file.first.c_str());
    } else if (!now.count(original + kKeptSuffix) && file.second != earlier->second) {
      Fail("%s was changed and not kept", file.first.c_str());
    }
  }
  for (const auto& file : before)
    if (!now.count(file.first) && !now.count(file.first + kKeptSuffix)) Fail("%s is gone", file.first.c_str());
  if (kept == 0) Fail("the run ended by force had kept no file: it was not ended in its middle");

  Step("the next start undoes the Repair ended by force, and says so");
  Process setup = StartInstaller();
  HWND told = WaitMessageBox(setup, "Установка Vantorel");
  if (MessageBoxText(told) != kRepairUndoneText)
    Fail("the installer says \"%s\", expected \"%s\"", MessageBoxText(told).c_str(), kRepairUndoneText);
  PressMessageBoxButton(told, IDOK);
  WaitPage(setup, kModePage);
  ExpectAsBefore(before, installDir, workDir);

  Step("a Repair that succeeds");
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
  HWND progressPage = GoOnToProgress(setup, folderPage);
  WaitDone(setup, progressPage);
  Finish(setup, progressPage, false);
  ExpectPayloadInstalled(installDir, workDir);
  Step("no kept file is left");
  for (const auto& file : Snapshot(installDir, workDir))
    if (file.first.find(kKeptSuffix) != std::string::npos) Fail("%s is left", file.first.c_str());
}

// ---------------------------------------------------------------- damaged installers

struct PayloadBytes {
  std::string program, work;  // resources 109 and 110
  bool sums = true;           // resource 111 is there
  bool resum = false;         // its checksums made to match the damage
};

void Put32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = char(value >> (8 * i));
}

const size_t kFirstEntry = 4;
const size_t kSizeField = 520;
const size_t kDirField = 260;

// One resource of the installer, as it is to be written into the copy.
struct Resource {
  std::string type, name;  // "#<id>" for a numbered one
  WORD language;
  std::string bytes;
};

std::string ResourceKey(LPCSTR key) {
  return IS_INTRESOURCE(key) ? Format("#%u", unsigned(ULONG_PTR(key))) : std::string(key);
}
LPCSTR ResourceKeyText(const std::string& key) {
  return key[0] == '#' ? MAKEINTRESOURCEA(atoi(key.c_str() + 1)) : key.c_str();
}

// Every resource of the module, in the order the system lists them.
std::vector<Resource> AllResources(HMODULE module) {
  struct Walk {
    static BOOL CALLBACK Language(HMODULE m, LPCSTR type, LPCSTR name, WORD language, LONG_PTR list) {
      HRSRC found = FindResourceExA(m, type, name, language);
      HGLOBAL loaded = found ? LoadResource(m, found) : NULL;
      const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : NULL;
      if (bytes)
        reinterpret_cast<std::vector<Resource>*>(list)->push_back(
            {ResourceKey(type), ResourceKey(name), language, std::string(bytes, SizeofResource(m, found))});
      return TRUE;
    }
    static BOOL CALLBACK Name(HMODULE m, LPCSTR type, LPSTR name, LONG_PTR list) {
      return EnumResourceLanguagesA(m, type, name, Language, list);
    }
    static BOOL CALLBACK Type(HMODULE m, LPSTR type, LONG_PTR list) {
      return EnumResourceNamesA(m, type, Name, list);
    }
  };
  std::vector<Resource> list;
  EnumResourceTypesA(module, Walk::Type, LONG_PTR(&list));
  return list;
}

Resource* FindBinary(std::vector<Resource>* resources, int id) {
  for (Resource& resource : *resources)
    // Named types are stored in capitals.
    if (_stricmp(resource.type.c_str(), "Binary") == 0 && resource.name == Format("#%d", id)) return &resource;
  Fail("the installer has no resource %d", id);
}

// A copy of the installer under test with its payload resources damaged:
// every resource written anew, so that one left out is gone for certain.
std::string DamagedCopy(const std::string& folder, void (*damage)(PayloadBytes*)) {
  HMODULE module = LoadLibraryExA(InstallerPath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) Fail("cannot read the installer's resources (error %lu)", GetLastError());
  std::vector<Resource> resources = AllResources(module);
  FreeLibrary(module);
  Resource* program = FindBinary(&resources, IDR_PAYLOAD_PROGRAM);
  Resource* work = FindBinary(&resources, IDR_PAYLOAD_WORK);
  Resource* sums = FindBinary(&resources, IDR_PAYLOAD_SUMS);
  PayloadBytes payload;
  payload.program = program->bytes;
  payload.work = work->bytes;
  damage(&payload);
  program->bytes = payload.program;
  work->bytes = payload.work;
  if (payload.resum) {
    Put32(&sums->bytes, 0, Crc32(payload.program.data(), payload.program.size()));
    Put32(&sums->bytes, 4, Crc32(payload.work.data(), payload.work.size()));
  }
  std::string copy = folder + "\\VantorelSetup.exe";
  CopyFileOrFail(InstallerPath(), copy);
  HANDLE update = BeginUpdateResourceA(copy.c_str(), TRUE);
  if (!update) Fail("cannot update the copy's resources (error %lu)", GetLastError());
  for (Resource& resource : resources) {
    if (&resource == sums && !payload.sums) continue;
    if (!UpdateResourceA(update, ResourceKeyText(resource.type), ResourceKeyText(resource.name), resource.language,
                         &resource.bytes[0], DWORD(resource.bytes.size())))
      Fail("cannot write resource %s %s (error %lu)", resource.type.c_str(), resource.name.c_str(), GetLastError());
  }
  if (!EndUpdateResourceA(update, FALSE)) Fail("cannot write the copy's resources (error %lu)", GetLastError());
  return copy;
}

struct Damage {
  const char* what;
  void (*apply)(PayloadBytes*);
};

const Damage kDamages[] = {
    {"one flipped byte in each container",
     [](PayloadBytes* p) {
       p->program[p->program.size() - 1] ^= 0x01;
       p->work[p->work.size() - 1] ^= 0x01;
     }},
    {"no checksums", [](PayloadBytes* p) { p->sums = false; }},
    {"an entry's size set to 0x7FFFFFFF, checksums to match",
     [](PayloadBytes* p) {
       Put32(&p->program, kFirstEntry + kSizeField, 0x7FFFFFFF);
       p->resum = true;
     }},
    {"a count of 3000, checksums to match",
     [](PayloadBytes* p) {
       Put32(&p->program, 0, 3000);
       p->resum = true;
     }},
    {"a count of 200000, checksums to match",
     [](PayloadBytes* p) {
       Put32(&p->work, 0, 200000);
       p->resum = true;
     }},
    {"a relativeDir of \\..\\..\\..\\..\\..\\EVIL\\, checksums to match",
     [](PayloadBytes* p) {
       // As many levels as any test folder has, and more: Windows stops
       // at the drive's root, so this names C:\EVIL.
       const char evil[] = "\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\EVIL\\";
       std::memcpy(&p->work[kFirstEntry + kDirField], evil, sizeof evil);
       p->resum = true;
     }},
};

// The page refuses with the damage message, under "Ошибка", OK alone; then
// the installer ends normally by itself: nothing the user could choose
// would mend it.
void ExpectDamageRefused(Process& setup, const char* what) {
  Step("%s: the installer says it is damaged", what);
  HWND box = WaitMessageBox(setup, kErrorCaption);
  if (MessageBoxText(box) != kDamagedText)
    Fail("%s: the message reads \"%s\", expected \"%s\"", what, MessageBoxText(box).c_str(), kDamagedText);
  if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("%s: the message has other buttons than OK", what);
  if (FindPage(setup, kProgressPage)) Fail("%s: a progress page opened", what);
  PressMessageBoxButton(box, IDOK);
  Step("%s: the installer ends after OK", what);
  if (setup.WaitExit(kWaitMs) != 0) Fail("%s: the installer did not end with exit code 0", what);
}

void ExpectNothingWritten(const std::string& root, const char* what) {
  Step("%s: nothing written", what);
  for (const std::string& file : ListFilesBeneath(root)) Fail("%s: %s\\%s was written", what, root.c_str(), file.c_str());
  if (FolderExists("C:\\EVIL")) Fail("%s: C:\\EVIL was made", what);
  if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, kView64)) Fail("%s: an uninstall entry was written", what);
}

void DamagedInstallerWritesNothing() {
  RequireNoInstallation();
  {
    // The copies are made by rewriting every resource; one made that way
    // without damage, its checksums computed here, installs as the
    // original does. So the refusals below are the damage's doing.
    SetCase("a copy without damage");
    std::string root = ScratchFolder("vantorel-e2e-undamaged");
    std::string exe = DamagedCopy(root, [](PayloadBytes* p) { p->resum = true; });
    std::vector<std::string> environment = ApplicationReportEnvironment(root + "\\report.txt");
    environment.push_back("TEMP=" + root);
    Process run = StartInstaller(environment, exe);
    HWND modePage = WaitPage(run, kModePage);
    ChooseMode(modePage, IDC_MODE_RUN);
    if (run.WaitExit(kRunMs) != 0) Fail("the copy without damage did not end with exit code 0");
    std::string target = root + "\\Orvelstane\\Vantorel_Temp";
    ExpectApplicationReport(WaitApplicationReport(root + "\\report.txt"), target, target);
    ExpectPayloadInstalled(target, target);
  }
  for (const Damage& damage : kDamages) {
    SetCase(damage.what);
    std::string root = ScratchFolder("vantorel-e2e-damaged");
    std::string exe = DamagedCopy(root, damage.apply);
    std::string target = root + "\\target";
    MakeFolder(target);

    Step("%s: Install", damage.what);
    Process install = StartInstaller({}, exe);
    HWND folderPage = OpenFolderPage(install, IDC_MODE_INSTALL);
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, target + "\\App");
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, target + "\\Work");
    Click(folderPage, IDC_FOLDER_NEXT);
    ExpectDamageRefused(install, damage.what);
    if (FolderExists(target + "\\App") || FolderExists(target + "\\Work"))
      Fail("%s: the folder page made the folders", damage.what);

    Step("%s: Run without installing", damage.what);
    Process run = StartInstaller({"TEMP=" + target}, exe);
    HWND modePage = WaitPage(run, kModePage);
    ChooseMode(modePage, IDC_MODE_RUN);
    ExpectDamageRefused(run, damage.what);
    ExpectNothingWritten(target, damage.what);
  }
}

}  // namespace

std::vector<Scenario> KeepScenarios() {
  return {
      {"keep.repair_failing_on_a_held_file_leaves_every_file", RepairFailingOnAHeldFile},
      {"keep.install_over_failing_on_a_held_file_leaves_every_file", InstallOverFailingOnAHeldFile},
      {"keep.cancelled_repair_leaves_every_file", RepairCancelled},
      {"keep.cancelled_install_over_leaves_every_file", InstallOverCancelled},
      {"keep.repair_after_a_run_ended_by_force_leaves_no_kept_file", RepairAfterARunEndedByForce},
      {"keep.damaged_installer_writes_nothing", DamagedInstallerWritesNothing},
  };
}
