// The second page, for Install and Repair: the install and work folders and
// the shortcut choices. "Далее >" creates both folders before it goes on.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>

#include "integration/installation_record.h"
#include "integration/recorded_installation.h"
#include "integration/uninstall_entry.h"
#include "pages/pages.h"
#include "payload/directory.h"
#include "payload/folder_room.h"
#include "payload/target_folder.h"
#include "payload/workpath.h"
#include "resources/resource_ids.h"
#include "shell/dll_loading.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"
#include "shell/system_info.h"

namespace {

const char kUnspellableDefaultText[] =
    "В имени папки по умолчанию есть символы, которых нет в кодировке Windows (1251); укажите другую папку:";
const char kUnspellableChosenText[] =
    "В имени выбранной папки есть символы, которых нет в кодировке Windows (1251); выберите другую папку:";

// Puts an environment variable's folder, followed by the maker's suffix,
// into the buffer. A variable that is missing or too long would otherwise
// leave a bare "\Orvelstane\Vantorel", a folder at the root of whatever
// drive is current; the platform's own folder for the same purpose stands in.
// A folder whose name 1251 cannot hold would be written under other
// letters: the user is shown its name and the edit stays empty.
void DefaultFolder(HWND page, char* folder, const char* variable, int shellFolder) {
  wchar_t unspellable[MAX_PATH];
  if (!GetEnvironmentVariable1251(variable, folder, MAX_PATH, unspellable) && !unspellable[0] &&
      SHGetFolderPath1251(shellFolder, folder, unspellable) != S_OK)
    folder[0] = 0;
  if (unspellable[0]) {
    MessageBoxNaming1251(page, kUnspellableDefaultText, unspellable, kErrorCaption, MB_OK);
    return;
  }
  if (folder[0]) AppendPath(folder, kFolderSuffix);
}

// The folders of the installation a Repair mends, or an Install goes over,
// as the page first shows them; empty when there is none, or (the work
// folder) when it is the page's default. Each is kept as it is while its
// edit shows it unchanged (TakeFolder).
char registeredInstallDir[MAX_PATH];
char registeredWorkDir[MAX_PATH];

// Shows a folder in its edit, a drive's root with its separator.
void ShowFolder(HWND page, int edit, const char* folder) {
  char shown[MAX_PATH];
  ShownTargetFolder(folder, shown);
  SetDlgItemText1251(page, edit, shown);
}

void InitPage(HWND page) {
  g_wndPos.RestorePlacement(page);
  // An Install while an installation of ours is registered starts from its
  // folders, as a Repair does: the entry names one installation, and one in
  // another folder would leave the earlier one unlisted, sharing its work
  // data with the new one.
  CopyPath(registeredInstallDir, g_mode.install ? RegisteredInstallationFolder().c_str() : "");
  if (g_mode.install && registeredInstallDir[0]) CopyPath(g_installDir, registeredInstallDir);
  bool installationsFolders = g_mode.repair || registeredInstallDir[0];
  // Both folders are the installation's, unless the work folder falls back
  // to the default below.
  bool installationsWorkDir = installationsFolders;
  if (installationsFolders) {
    // The registered folder in the form every joined path expects ("C:\"
    // as "C:"); one that names no full path stays as it is, for "Далее >"
    // to refuse.
    char problem[kFolderProblemBytes];
    RegisteredTargetFolder(g_installDir, g_installDir, problem);
    CopyPath(registeredInstallDir, g_installDir);
    // A file that cannot be read leaves g_workDir as it is; a longer one
    // gives its first 259 characters.
    char text[MAX_PATH];
    if (ReadWorkpathText(g_installDir, text)) CopyPath(g_workDir, text);
  }
  if (g_mode.repair) {
    EnableWindow(GetDlgItem(page, IDC_FOLDER_INSTALL_EDIT), FALSE);
    EnableWindow(GetDlgItem(page, IDC_FOLDER_INSTALL_BROWSE), FALSE);
  }
  if (g_mode.install) {
    SendDlgItemMessageA(page, IDC_FOLDER_DESKTOP_LINK, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(page, IDC_FOLDER_PROGRAMS_LINK, BM_SETCHECK, BST_CHECKED, 0);
    if (!registeredInstallDir[0]) DefaultFolder(page, g_installDir, "PROGRAMFILES", CSIDL_PROGRAM_FILES);
  }
  if (g_workDir[0] == 0) {
    if (IsVistaOrLater()) {
      DefaultFolder(page, g_workDir, "ALLUSERSPROFILE", CSIDL_COMMON_APPDATA);
      installationsWorkDir = false;
    } else {
      CopyPath(g_workDir, g_installDir);
    }
  } else if (g_workDir[0] == '.') {
    char folder[MAX_PATH];
    ResolveWorkpathText(g_installDir, g_workDir, folder);
    CopyPath(g_workDir, folder);
  }
  CopyPath(registeredWorkDir, installationsWorkDir ? g_workDir : "");
  ShowFolder(page, IDC_FOLDER_INSTALL_EDIT, g_installDir);
  ShowFolder(page, IDC_FOLDER_WORK_EDIT, g_workDir);
}

void Browse(HWND page, bool installFolder) {
  // Before COM and the shell, which load the browser's DLLs by name.
  PreloadFolderBrowserDlls();
  IMalloc* allocator = NULL;
  if (CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) != S_OK || FAILED(SHGetMalloc(&allocator))) {
    MessageBox1251(NULL, "Error opening browse window", kErrorCaption, MB_OK);
    CoUninitialize();
    return;
  }
  // The browser's display name ("Data", not a path) never lands in the
  // folder texts, where a later page would take it for a folder relative to
  // the current one: only the chosen item's path is taken.
  char folder[MAX_PATH];
  wchar_t unspellable[MAX_PATH];
  const char* title = installFolder ? "Укажите директорию для установки" : "Укажите рабочую директорию";
  const UINT flags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_RETURNFSANCESTORS;
  HRESULT chosen = SHBrowseForFolder1251(page, title, flags, allocator, folder, unspellable);
  if (chosen == S_OK) {
    AppendPath(folder, kFolderSuffix);
    if (installFolder) SetDlgItemText1251(page, IDC_FOLDER_INSTALL_EDIT, folder);
    SetDlgItemText1251(page, IDC_FOLDER_WORK_EDIT, folder);
  } else if (unspellable[0]) {
    MessageBoxNaming1251(page, kUnspellableChosenText, unspellable, kErrorCaption, MB_OK);
  }
  allocator->Release();
  CoUninitialize();
}

const char kInstallField[] = "Папка установки";
const char kWorkField[] = "Рабочая папка";
const char kRemoveThenInstallText[] =
    "Восстановить программу нельзя: выберите на первой странице «Удалить», затем «Установить».";

// Room for a refusal: the field's name, the problem and what to do.
const size_t kRefusalBytes = (kFolderProblemBytes > kRoomProblemBytes ? kFolderProblemBytes : kRoomProblemBytes) + 200;

// Shows a folder's refusal under the name of its field (NULL: no field),
// and what to do when the user cannot correct it here.
void Refuse(HWND page, const char* field, const char* problem, const char* whatToDo = NULL) {
  char text[kRefusalBytes];
  std::snprintf(text, sizeof text, "%s%s%s%s%s", field ? field : "", field ? ":\n" : "", problem,
                whatToDo ? "\n" : "", whatToDo ? whatToDo : "");
  RefuseToGoOn(page, text);
}

// Reads an edit as the wide text the user typed and takes its canonical
// form, which the edit then shows; false with the reason in problem. A
// character 1251 cannot hold is named in the reason; the text itself stays
// in the edit as typed. The folder is taken in its long form, as the entry,
// "workpath" and the log record it: an 8.3 spelling typed now is the same
// installation later.
bool TakeTypedFolder(HWND page, int edit, char* folder, char* problem) {
  // Longer than a path may be, so that an overlong text is refused, not cut.
  wchar_t typed[2 * MAX_PATH];
  GetDlgItemTextW(page, edit, typed, 2 * MAX_PATH);
  if (!CanonicalTargetFolder(typed, folder, problem)) return false;
  CopyPath(folder, LongFolderForm(folder).c_str());
  SetDlgItemText1251(page, edit, folder);
  return true;
}

// A folder that is there, holds anything, and holds no installation of
// ours is someone else's: the payload would replace its files of the same
// names, and the rollback or Remove would then take them. Asked first; No
// changes nothing.
bool ForeignFolderAccepted(HWND page, const char* folder) {
  std::string pattern = std::string(folder) + "\\*";
  FindData1251 found;
  HANDLE search = FindFirstFile1251(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    bool dots = found.nameIs1251 && (std::string(found.name) == "." || std::string(found.name) == "..");
    if (!dots) empty = false;
  } while (empty && FindNextFile1251(search, &found));
  FindClose(search);
  RecordedInstallation installation;
  ReadRecordedInstallation(folder, &installation);
  if (empty || HoldsInstallationFiles(installation)) return true;
  char question[MAX_PATH + 400];
  std::snprintf(question, sizeof question,
                "В папке\n%s\nуже есть файлы, и установленного Vantorel в ней нет. Файлы Vantorel заменят в ней "
                "файлы с теми же именами.\n\nУстановить Vantorel в эту папку?",
                folder);
  return MessageBox1251(page, question, kInstallerTitle, MB_YESNO) == IDYES;
}

// A folder of the installation is taken as it recorded it while its edit
// still shows it; a folder typed or chosen instead must keep the typed rules.
bool TakeFolder(HWND page, int edit, const char* registered, char* folder, char* problem) {
  if (registered[0]) {
    char shown[MAX_PATH];
    wchar_t expected[MAX_PATH];
    wchar_t typed[2 * MAX_PATH];
    ShownTargetFolder(registered, shown);
    GetDlgItemTextW(page, edit, typed, 2 * MAX_PATH);
    if (Convert1251ToWide(shown, expected, MAX_PATH) && std::wcscmp(typed, expected) == 0)
      return RegisteredTargetFolder(registered, folder, problem);
  }
  return TakeTypedFolder(page, edit, folder, problem);
}

// An Install into another folder than the registered installation's would
// leave two installations, one of them unlisted: the user is told so and
// chooses the installation's folder (Yes, and the page goes on with it) or
// stays on the page (No) to remove it first.
bool OtherFolderDeclined(HWND page) {
  if (!registeredInstallDir[0] || SameRecordFolder(g_installDir, registeredInstallDir)) return false;
  char shown[MAX_PATH];
  ShownTargetFolder(registeredInstallDir, shown);
  char question[2 * MAX_PATH + 600];
  std::snprintf(question, sizeof question,
                "Vantorel уже установлен в папке\n%s\n\nУстановка в другую папку оставила бы прежнюю без записи в "
                "списке программ. Чтобы установить Vantorel в другую папку, сначала удалите его (на первой странице "
                "«Удалить»).\n\nУстановить Vantorel в папку прежней установки?",
                shown);
  if (MessageBox1251(page, question, kInstallerTitle, MB_YESNO) != IDYES) return true;
  CopyPath(g_installDir, registeredInstallDir);
  ShowFolder(page, IDC_FOLDER_INSTALL_EDIT, g_installDir);
  return false;
}

void GoOn(HWND page) {
  // The folders' room depends on the payload: its verdict first, with the
  // page answering while a large payload is still being read.
  AwaitPayloadVerdict(page);
  // Every refusal comes before anything is created.
  char problem[kFolderProblemBytes > kRoomProblemBytes ? kFolderProblemBytes : kRoomProblemBytes];
  // The install folder of a Repair is the one its entry names, which the
  // mode page found holding an installation of ours and this page took as
  // it is (InitPage); the edit is not the user's to change.
  if (!g_mode.repair && !TakeFolder(page, IDC_FOLDER_INSTALL_EDIT, registeredInstallDir, g_installDir, problem))
    return Refuse(page, kInstallField, problem);
  if (!TakeFolder(page, IDC_FOLDER_WORK_EDIT, registeredWorkDir, g_workDir, problem))
    return Refuse(page, kWorkField, problem);
  if (OtherFolderDeclined(page)) return;
  if (!PayloadIntact(problem)) return Refuse(page, NULL, problem);
  // A registered folder the payload does not fit cannot be mended here.
  if (!InstallFolderFits(g_installDir, g_mode.install, problem))
    return Refuse(page, kInstallField, problem, g_mode.repair ? kRemoveThenInstallText : NULL);
  if (!WorkFolderFits(g_workDir, problem)) return Refuse(page, kWorkField, problem);
  if (!TargetSpaceSuffices(g_installDir, g_workDir, problem)) return Refuse(page, NULL, problem);
  if (g_mode.install && !ForeignFolderAccepted(page, g_installDir)) return;
  if (!EnsureDirectoryPath(page, g_installDir, false)) return;
  if (!EnsureDirectoryPath(page, g_workDir, true)) return;
  g_wndPos.SavePlacement(page);
  g_wantDesktopLink = SendDlgItemMessageA(page, IDC_FOLDER_DESKTOP_LINK, BM_GETCHECK, 0, 0) == BST_CHECKED;
  g_wantProgramsLink = SendDlgItemMessageA(page, IDC_FOLDER_PROGRAMS_LINK, BM_GETCHECK, 0, 0) == BST_CHECKED;
  OpenProgressPage(page);
}

}  // namespace

INT_PTR CALLBACK FolderDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPage(page);
      return TRUE;
    case WM_CLOSE:
      ForwardClose(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_FOLDER_INSTALL_BROWSE:
          Browse(page, true);
          return FALSE;
        case IDC_FOLDER_WORK_BROWSE:
          Browse(page, false);
          return FALSE;
        case IDC_FOLDER_NEXT:
          GoOn(page);
          return TRUE;
        case IDC_FOLDER_BACK:
          ReturnToOwnerPage(page);
          return FALSE;
        case IDC_FOLDER_CANCEL:
          SendMessageA(page, WM_CLOSE, 0, 0);
          return FALSE;
      }
      return FALSE;
  }
  return FALSE;
}
