// Uninstall.exe, the uninstaller of the demo payload. It removes exactly what
// an installation of Vantorel wrote and nothing else:
//   - every file of both payload containers, by the list that the build
//     embeds (file_list.h), beneath the install folder and the work folder
//     (found through the "workpath" file), and "workpath" itself;
//   - the two shortcuts that the uninstall entry records, and the
//     programs-menu folder "Orvelstane" when that leaves it empty;
//   - the file-type keys, as far as they still point at this installation;
//   - the uninstall entry;
//   - then every folder that this left empty, deepest first. A file that the
//     installation did not write (a user's) stays, and so does its folder.
// How it gets rid of its own file is told in relocation.h.
//
// When something cannot be removed (a file in use), the rest is removed all
// the same, the final message lists what stayed, and the uninstaller, the
// "workpath" file and the uninstall entry are kept, so that a second run can
// finish the work once the files are free.
//
// Command line: none for normal use. For tests, /quiet answers the question
// with Yes and shows no message; the result is then the exit code:
//   0  everything the installation wrote is gone
//   1  something stayed (listed in the final text)
//   2  no installation found beside Uninstall.exe; nothing changed
//   3  the uninstaller itself failed (damaged file list, no copy in the
//      temporary folder); nothing changed
//   4  the user answered No; nothing changed
// With /quiet the code arrives before the worker deletes the original
// Uninstall.exe and the folders (it waits for the starter to end first), so
// a caller waits for the original file to go. When the environment variable
// VANTOREL_UNINSTALL_REPORT names a file, each run ends by writing
// "exit=<code>" and the final text into it (code page 1251), the worker only
// after its very last step.
#include <windows.h>

#include <string>
#include <vector>

#include "demo/common/command_line.h"
#include "demo/common/install_paths.h"
#include "demo/uninstaller/file_list.h"
#include "demo/uninstaller/installation.h"
#include "demo/uninstaller/registration.h"
#include "demo/uninstaller/relocation.h"
#include "demo/uninstaller/removal.h"
#include "integration/installation_record.h"
#include "shell/dll_loading.h"

namespace {

const char kCaption[] = "Удаление Vantorel";
const char kQuestion[] = "Удалить Vantorel и все его компоненты?";
const char kDone[] = "Vantorel удалён с компьютера.";
const char kOrvelstaneSuffix[] = "\\Orvelstane\\Vantorel";
const size_t kListedAtMost = 15;  // lines of a list in a message box

enum ExitCode { kRemoved = 0, kSomethingStayed = 1, kNotFound = 2, kSelfFailed = 3, kDeclined = 4 };

// Written next to the report first and then moved over it, so that a test
// polling for the report never reads half of it.
void WriteReport(DWORD code, const std::string& text) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("VANTOREL_UNINSTALL_REPORT", path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return;
  std::string partial = std::string(path) + ".part";
  HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string content = "exit=" + std::to_string(static_cast<unsigned long>(code)) + "\r\n" + text + "\r\n";
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, NULL);
  CloseHandle(file);
  MoveFileExA(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

int Finish(DWORD code, const std::string& text, bool quiet, UINT icon) {
  WriteReport(code, text);
  if (!quiet) MessageBoxA(NULL, text.c_str(), kCaption, MB_OK | icon | MB_SETFOREGROUND);
  return static_cast<int>(code);
}

std::string ListLines(const TextList& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < kListedAtMost; ++i) text += "\r\n" + lines[i];
  if (lines.size() > kListedAtMost)
    text += "\r\n... и ещё " + std::to_string(static_cast<unsigned long>(lines.size() - kListedAtMost));
  return text;
}

std::string NotFoundText(const char* exePath) {
  char folder[MAX_PATH];
  ParentFolder(exePath, folder);
  return std::string("В папке\r\n") + folder + "\r\nнет установленного Vantorel: удалять нечего.";
}

// The starter: the Uninstall.exe in the install folder.
int RunStarter(bool quiet) {
  char exePath[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, exePath, sizeof(exePath));
  if (length == 0 || length >= sizeof(exePath)) {
    return Finish(kSelfFailed, "Не удалось определить путь программы удаления.", quiet, MB_ICONERROR);
  }
  // Started through a short (8.3) path, the folder would not match the
  // entry's "InstallLocation", which holds the long form.
  char longPath[MAX_PATH];
  length = GetLongPathNameA(exePath, longPath, sizeof(longPath));
  if (length > 0 && length < sizeof(longPath)) CopyPathText(exePath, longPath);
  Installation installation;
  if (!FindInstallation(exePath, &installation)) {
    return Finish(kNotFound, NotFoundText(exePath), quiet, MB_ICONWARNING);
  }
  if (!quiet && MessageBoxA(NULL, kQuestion, kCaption, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
    WriteReport(kDeclined, "Удаление отменено.");
    return kDeclined;
  }
  HANDLE resultPipe = NULL;
  if (!StartWorkerCopy(exePath, quiet, &resultPipe)) {
    return Finish(kSelfFailed,
                  "Не удалось начать удаление: программу удаления не удалось скопировать во временную папку "
                  "и запустить оттуда. Ничего не удалено.",
                  quiet, MB_ICONERROR);
  }
  // The worker shows the final message and writes the report.
  return quiet ? static_cast<int>(ReceiveWorkerResult(resultPipe, kSelfFailed)) : 0;
}

void AddOrvelstaneParent(const char* folder, CFolderSet* folders) {
  char text[kPathCapacity];
  if (!CopyPathText(text, folder)) return;
  StripTrailingBackslashes(text);
  if (!EndsWithText(text, kOrvelstaneSuffix)) return;
  char parent[kPathCapacity];
  ParentFolder(text, parent);
  folders->Add(parent);
}

void RemoveShortcut(const char* path, CFolderSet* folders, TextList* failures) {
  if (!path[0] || !IsVantorelShortcutPath(path)) return;
  if (!DeleteInstalledFile(path)) failures->push_back(path);
  // Vista and later: the installer's own sub-folder of the programs menu.
  char parent[kPathCapacity];
  ParentFolder(path, parent);
  if (SameText(FileNamePart(parent), "Orvelstane")) folders->Add(parent);
}

// The worker: the copy in the temporary folder.
int RunWorker(WorkerArguments* arguments) {
  bool quiet = arguments->quiet;
  Installation installation;
  if (!FindInstallation(arguments->originalExe, &installation)) {
    SendWorkerResult(&arguments->resultPipe, kNotFound);
    ScheduleOwnDeletion();
    return Finish(kNotFound, NotFoundText(arguments->originalExe), quiet, MB_ICONWARNING);
  }
  std::vector<ListedFile> files;
  if (!LoadFileList(&files)) {
    SendWorkerResult(&arguments->resultPipe, kSelfFailed);
    ScheduleOwnDeletion();
    return Finish(kSelfFailed, "Программа удаления повреждена: в ней нет списка файлов Vantorel. Ничего не удалено.",
                  quiet, MB_ICONERROR);
  }

  const char* installDir = installation.installDir;
  const char* workDir = installation.workDir;
  TextList failures;
  CFolderSet folders;
  for (size_t i = 0; i < files.size(); ++i) {
    const char* root = files[i].inWorkFolder ? workDir : installDir;
    if (!root[0]) continue;  // the work folder is unknown; told at the end
    char path[kPathCapacity];
    if (!JoinPath(path, root, files[i].relativePath.c_str())) {
      failures.push_back(std::string(root) + "\\" + files[i].relativePath);
      continue;
    }
    folders.AddFoldersAlong(root, files[i].relativePath);
    // Still running until this worker has finished everything else.
    if (SameText(path, arguments->originalExe)) continue;
    if (!DeleteInstalledFile(path)) failures.push_back(path);
  }
  folders.Add(installDir);
  AddOrvelstaneParent(installDir, &folders);
  if (workDir[0]) {
    folders.Add(workDir);
    AddOrvelstaneParent(workDir, &folders);
  }

  if (installation.entryIsOurs) {
    RemoveShortcut(installation.entry.tableShortcut, &folders, &failures);
    RemoveShortcut(installation.entry.panelShortcut, &folders, &failures);
  }
  RemoveFileTypeKeys(installDir, &failures);

  // What a second run needs to find this installation goes last, and only
  // when nothing else stayed.
  if (failures.empty()) {
    for (const char* record : {"workpath", kLogFileName, kLogPartialFileName}) {
      char path[kPathCapacity];
      if (JoinPath(path, installDir, record) && !DeleteInstalledFile(path)) failures.push_back(path);
    }
  }
  if (failures.empty() && installation.entryIsOurs) DeleteUninstallEntry(&failures);
  bool keepUninstaller = !failures.empty();
  bool workDataUnknown = !workDir[0];
  SendWorkerResult(&arguments->resultPipe, failures.empty() && !workDataUnknown ? kRemoved : kSomethingStayed);

  if (!keepUninstaller) {
    WaitForStarterEnd(arguments->starter);
    if (!DeleteFileWhenReleased(arguments->originalExe)) failures.push_back(arguments->originalExe);
  }
  folders.RemoveEmptyOnes();
  ScheduleOwnDeletion();

  std::string text;
  if (failures.empty()) {
    text = kDone;
    if (workDataUnknown) {
      text += "\r\n\r\nРабочая папка Vantorel не найдена (в папке программы нет пригодного файла workpath), "
              "поэтому рабочие данные не удалены.";
    }
    TextList stayed;
    if (FolderExists(installDir)) stayed.push_back(installDir);
    if (workDir[0] && !SameFolder(workDir, installDir) && FolderExists(workDir)) stayed.push_back(workDir);
    if (!stayed.empty()) {
      text += "\r\n\r\nНе удалены папки, в которых есть файлы, не относящиеся к Vantorel:" + ListLines(stayed);
    }
  } else {
    text = "Vantorel удалён не полностью. Не удалось удалить:" + ListLines(failures);
    if (keepUninstaller) {
      text += std::string("\r\n\r\nЗакройте программы, которые могут использовать эти файлы, и запустите "
                          "удаление ещё раз. Программа удаления оставлена в папке:\r\n") +
              installDir;
    } else {
      text += "\r\n\r\nУдалите их вручную.";
    }
  }
  DWORD code = failures.empty() && !workDataUnknown ? kRemoved : kSomethingStayed;
  return Finish(code, text, quiet, code == kRemoved ? MB_ICONINFORMATION : MB_ICONWARNING);
}

}  // namespace

// A test build (never the one in the payload) restricts the DLL search the
// way systems without SetDefaultDllDirectories must, so that Wine can show it.
#ifdef VANTOREL_TEST_PRELOAD_ONLY
const bool kAllowDefaultDllDirectories = false;
#else
const bool kAllowDefaultDllDirectories = true;
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Elevated, started from the install folder or from its copy: before
  // anything can load a DLL by name.
  RestrictDllSearch(kAllowDefaultDllDirectories);
  WorkerArguments worker;
  if (ParseWorkerArguments(GetCommandLineA(), &worker)) return RunWorker(&worker);

  bool quiet = false;
  std::vector<std::string> parts = SplitCommandLine(GetCommandLineA());
  for (size_t i = 1; i < parts.size(); ++i) {
    if (lstrcmpiA(parts[i].c_str(), "/quiet") == 0) quiet = true;
  }
  return RunStarter(quiet);
}
