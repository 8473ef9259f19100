// The first page: the choice of Install, Run without installing, Repair or
// Remove. Repair and Remove are offered only when an earlier installation
// left its uninstall entry.
#include <windows.h>

#include <cstdio>
#include <string>

#include "integration/installation_record.h"
#include "integration/recorded_installation.h"
#include "integration/uninstall_entry.h"
#include "pages/pages.h"
#include "payload/directory.h"
#include "payload/folder_room.h"
#include "payload/target_folder.h"
#include "resources/resource_ids.h"
#include "shell/instance_guard.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

// The install folder found in the uninstall entry. The Install route puts
// its default into g_installDir; after "< Назад" Repair and Remove must
// still act on the registered installation, not on that default.
char registeredInstallDir[MAX_PATH];

// Reads "InstallLocation" into g_installDir, in its long form (an earlier
// installer may have recorded an 8.3 spelling); an empty text is no
// installation.
bool ReadInstallLocation() {
  UninstallEntry entry;
  ReadUninstallEntry(RecordRegistryView(g_is64BitOs), &entry);
  if (entry.installLocation.empty()) return false;
  std::string folder = LongFolderForm(entry.installLocation.c_str());
  CopyPath(g_installDir, folder.c_str());
  CopyPath(registeredInstallDir, folder.c_str());
  return true;
}

const char kUninstallerCaption[] = "Не удалось запустить Uninstall.exe";
const char kUnspellableTempText[] =
    "В имени временной папки (переменная TEMP) есть символы, которых нет в кодировке Windows (1251); "
    "запуск без установки невозможен:";

bool UninstallerIsMissing() {
  char uninstaller[MAX_PATH];
  if (!JoinPath(uninstaller, g_installDir, kUninstallerFileName)) return false;
  if (PathExists(uninstaller)) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void StartUninstaller(HWND page) {
  CopyPath(g_installDir, registeredInstallDir);
  if (UninstallerIsMissing()) {
    RemoveWithoutUninstaller(page, g_installDir, kUninstallerCaption);
  } else {
    // The uninstaller takes the guard this installer holds, and this one
    // ends now.
    ReleaseInstanceGuard();
    StartProgram(page, g_installDir, kUninstallerFileName, kUninstallerCaption);
  }
  SendMessageA(page, WM_CLOSE, 0, 0);
}

// A Repair writes the payload over what lies in the folder: only where an
// installation of ours is, not into a folder the entry names that holds
// someone else's files.
bool RepairRefused(HWND page) {
  // A folder that is gone (or that names no full path) holds nothing to
  // mend; the entry it leaves behind goes with Remove.
  char folder[MAX_PATH];
  char problem[kFolderProblemBytes];
  if (!RegisteredTargetFolder(registeredInstallDir, folder, problem) || !FolderIsThere(folder)) {
    char shown[MAX_PATH];
    char text[MAX_PATH + 200];
    ShownTargetFolder(registeredInstallDir, shown);
    std::snprintf(text, sizeof text,
                  "Папка установки не найдена:\n%s\nВосстановить программу нельзя: выберите «Удалить», затем "
                  "«Установить».",
                  shown);
    MessageBox1251(page, text, kErrorCaption, MB_OK);
    return true;
  }
  RecordedInstallation installation;
  ReadRecordedInstallation(registeredInstallDir, &installation);
  if (HoldsInstallationFiles(installation)) return false;
  char text[MAX_PATH + 400];
  std::snprintf(text, sizeof text,
                "В папке\n%s\nнет установленного Vantorel (ни журнала установки, ни файла workpath, ни его "
                "программы удаления Uninstall.exe), поэтому восстанавливать нечего: запись об установке называет "
                "чужую папку. Выберите \"Установить\", чтобы установить Vantorel заново. Ничего не изменено.",
                registeredInstallDir);
  MessageBox1251(page, text, kErrorCaption, MB_OK);
  return true;
}

void OpenFolderPage(HWND page) {
  if (g_mode.repair) {
    if (RepairRefused(page)) return;
    CopyPath(g_installDir, registeredInstallDir);
    // The work folder of a repair comes from the installation's workpath
    // file, or the default, never from an earlier visit to the folder page.
    g_workDir[0] = 0;
  }
  g_wndPos.SavePlacement(page);
  OpenNextPage(page, IDD_FOLDER_PAGE, FolderDlgProc);
}

void RunWithoutInstalling(HWND page) {
  // A missing or overlong TEMP must not leave g_installDir as it was: that
  // may be an installed program's folder, which Run would then write into.
  // A temporary folder whose name 1251 cannot hold (below a user name in
  // Chinese, say) would be written under other letters: refused, named as
  // the system has it.
  wchar_t unspellable[MAX_PATH];
  if (!GetEnvironmentVariable1251("TEMP", g_installDir, MAX_PATH, unspellable) && !unspellable[0]) {
    DWORD length = GetTempPath1251(MAX_PATH, g_installDir, unspellable);
    while (length > 0 && g_installDir[length - 1] == '\\') g_installDir[--length] = 0;
  }
  if (unspellable[0]) {
    MessageBoxNaming1251(page, kUnspellableTempText, unspellable, kErrorCaption, MB_OK);
    return;
  }
  if (!g_installDir[0]) {
    // Without a temporary folder the suffix alone would name a folder at the
    // root of the current drive.
    MessageBox1251(page, "Не удалось определить временную папку (переменная TEMP)", kErrorCaption, MB_OK);
    return;
  }
  AppendPath(g_installDir, kRunFolderSuffix);
  CopyPath(g_workDir, g_installDir);
  char problem[kRoomProblemBytes];
  // The room depends on the payload, whose check may still be reading it.
  AwaitPayloadVerdict(page);
  if (!TargetFoldersFit(g_installDir, g_workDir, false, problem)) {
    RefuseToGoOn(page, problem);
    return;
  }
  OpenProgressPage(page);
}

}  // namespace

INT_PTR CALLBACK ModeDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      g_wndPos.RestorePlacement(page);
      if (RemoveUnfinished(registeredInstallDir)) {
        // Only Remove finishes it, also when it had deleted the entry
        // already; an Install or Repair now would leave the half-removed
        // installation nobody could find.
        CopyPath(g_installDir, registeredInstallDir);
        EnableWindow(GetDlgItem(page, IDC_MODE_INSTALL), FALSE);
        EnableWindow(GetDlgItem(page, IDC_MODE_REPAIR), FALSE);
        g_mode = kModeUninstall;
        SendDlgItemMessageA(page, IDC_MODE_REMOVE, BM_SETCHECK, BST_CHECKED, 0);
        return TRUE;
      }
      if (!ReadInstallLocation()) {
        g_installDir[0] = 0;
        EnableWindow(GetDlgItem(page, IDC_MODE_REPAIR), FALSE);
        EnableWindow(GetDlgItem(page, IDC_MODE_REMOVE), FALSE);
      }
      SendDlgItemMessageA(page, IDC_MODE_INSTALL, BM_SETCHECK, BST_CHECKED, 0);
      return TRUE;
    case WM_CLOSE:
      ForwardClose(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_MODE_INSTALL:
          g_mode = kModeInstall;
          return TRUE;
        case IDC_MODE_RUN:
          g_mode = kModeRunOnly;
          return TRUE;
        case IDC_MODE_REPAIR:
          g_mode = kModeRepair;
          return TRUE;
        case IDC_MODE_REMOVE:
          g_mode = kModeUninstall;
          return TRUE;
        case IDC_MODE_CANCEL:
          SendMessageA(page, WM_CLOSE, 0, 0);
          return TRUE;
        case IDC_MODE_NEXT:
          if (g_mode.uninstall) StartUninstaller(page);
          if (g_mode.install || g_mode.repair) OpenFolderPage(page);
          if (g_mode.runOnly) RunWithoutInstalling(page);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
