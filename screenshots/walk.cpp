// Walks the installer through the pages that the README shows and stops at
// each one until the picture has been taken. Hand-shake through files in a
// folder given on the command line: this program writes "<name>.ready" and
// waits for "<name>.done", which the shell script writes after taking the
// picture.
//   walk.exe <installer> <hand-shake folder>
#include <windows.h>

#include <cstdio>
#include <string>

#include "resources/resource_ids.h"

namespace {

std::string g_installer;
std::string g_shakeFolder;
HANDLE g_process;

HWND FindDialog(int controlId, bool messageBox) {
  for (int tries = 0; tries < 300; ++tries) {
    HWND window = NULL;
    while ((window = FindWindowExA(NULL, window, "#32770", NULL)) != NULL) {
      if (!IsWindowVisible(window)) continue;
      bool isBox = GetDlgItem(window, 0xFFFF) != NULL;
      if (isBox == messageBox && (messageBox || GetDlgItem(window, controlId))) return window;
    }
    Sleep(100);
  }
  std::fprintf(stderr, "walk: no %s %d\n", messageBox ? "message box" : "page", controlId);
  ExitProcess(1);
}

HWND Page(int marker) { return FindDialog(marker, false); }
HWND Box() { return FindDialog(0, true); }

void Picture(const char* name) {
  Sleep(1500);  // let Wine paint
  std::string ready = g_shakeFolder + "\\" + name + ".ready";
  std::string done = g_shakeFolder + "\\" + name + ".done";
  CloseHandle(CreateFileA(ready.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  for (int tries = 0; tries < 600 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++tries)
    Sleep(100);
}

void Press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, id, 0); }

void Start() {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info;
  if (!CreateProcessA(g_installer.c_str(), NULL, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) {
    std::fprintf(stderr, "walk: cannot start %s\n", g_installer.c_str());
    ExitProcess(1);
  }
  CloseHandle(info.hThread);
  g_process = info.hProcess;
}

void WaitEnd() {
  WaitForSingleObject(g_process, 30000);
  CloseHandle(g_process);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  g_installer = argv[1];
  g_shakeFolder = argv[2];

  // A machine without an earlier installation: Install from start to end.
  Start();
  HWND mode = Page(IDC_MODE_NEXT);
  Picture("mode-page");
  Press(mode, IDC_MODE_NEXT);
  HWND folders = Page(IDC_FOLDER_NEXT);
  Picture("folder-page-install");
  // A folder that cannot be made: a drive that does not exist.
  SetDlgItemTextA(folders, IDC_FOLDER_INSTALL_EDIT, "Q:\\Программы\\Orvelstane\\Vantorel");
  Press(folders, IDC_FOLDER_NEXT);
  HWND box = Box();
  Picture("error-folder");
  Press(box, IDOK);
  Sleep(300);
  SetDlgItemTextA(folders, IDC_FOLDER_INSTALL_EDIT, "C:\\Program Files\\Orvelstane\\Vantorel");
  Press(folders, IDC_FOLDER_NEXT);
  // Asking to cancel pauses the run, so the page stands still mid-way.
  HWND progress = Page(IDC_PROGRESS_BUTTON);
  Press(progress, IDC_PROGRESS_BUTTON);
  box = Box();
  Picture("progress-cancel-question");
  Press(box, IDNO);
  for (int tries = 0; tries < 300; ++tries) {
    char caption[64] = "";
    GetDlgItemTextA(progress, IDC_PROGRESS_BUTTON, caption, sizeof(caption));
    if (std::string(caption) == "Готово") break;
    Sleep(100);
  }
  Picture("progress-done");
  SendDlgItemMessageA(progress, IDC_PROGRESS_START_APP, BM_SETCHECK, BST_UNCHECKED, 0);
  Press(progress, IDC_PROGRESS_BUTTON);
  WaitEnd();

  // Started again: the installation is found, Repair and Remove are offered.
  Start();
  mode = Page(IDC_MODE_NEXT);
  SendDlgItemMessageA(mode, IDC_MODE_INSTALL, BM_SETCHECK, BST_UNCHECKED, 0);
  SendDlgItemMessageA(mode, IDC_MODE_REPAIR, BM_SETCHECK, BST_CHECKED, 0);
  Press(mode, IDC_MODE_REPAIR);
  Picture("mode-page-installed");
  Press(mode, IDC_MODE_NEXT);
  folders = Page(IDC_FOLDER_NEXT);
  Picture("folder-page-repair");
  Press(folders, IDC_FOLDER_CANCEL);
  WaitEnd();
  return 0;
}
