// The whole-install benchmark's helper in the prefix: drives one Install run
// of the installer with the defaults, and removes what an installation left
// between runs. The runner (bench/run.sh) starts the installer itself, so
// that it can time the process and take its peak memory from the Linux side;
// this program only works the pages, as a user would.
//
//   vbench_driver drive      waits for an installer's mode page, then:
//                            "Далее >" (IDC_MODE_NEXT), "Далее >"
//                            (IDC_FOLDER_NEXT), waits for "Готово" on
//                            IDC_PROGRESS_BUTTON, unticks
//                            IDC_PROGRESS_START_APP, presses
//                            IDC_PROGRESS_BUTTON and waits for the
//                            installer's end. Prints the phases and when the
//                            mode page was first seen.
//   vbench_driver first-window CAPTION
//                            waits for a visible top-level window whose
//                            caption begins with this text (NSIS's, "Vantorel
//                            Setup: Installing" on its progress page, its
//                            first) and prints when it was first seen
//   vbench_driver clean      deletes the uninstall entry (64-bit view), the
//                            file-type keys and both shortcuts
//   vbench_driver hold       keeps the prefix's server and desktop alive
//                            until it is killed, so that every timed process
//                            starts into the same warm prefix
//
// Polling is kept light (a few server requests every few milliseconds): the
// installer's own messages go through the same wineserver.
#include <windows.h>
#include <shlobj.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "resources/resource_ids.h"
#include "tests/support/dialogs.h"
#include "tests/support/machine.h"

namespace {

const char kPageCaption[] = "Установка приложения Vantorel";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
const DWORD kTimeoutMs = 180000;

double g_ticksPerMs;

// Wall-clock milliseconds since 1970, the clock the runner reads with
// date(1): the installer's start is taken there, its first page here.
double UnixMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - 116444736000000000ULL) / 10000.0;
}

double NowMs() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart / g_ticksPerMs;
}

[[noreturn]] void Fail(const char* what) {
  printf("FAIL %s\n", what);
  fflush(stdout);
  ExitProcess(1);
}

// ------------------------------------------------------------ drive

struct Search {
  DWORD processId;  // 0: any process
  int marker;
  HWND found;
};

BOOL CALLBACK FindPage(HWND window, LPARAM param) {
  Search* search = (Search*)param;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (search->processId && owner != search->processId) return TRUE;
  char text[64] = "";
  if (!GetClassNameA(window, text, sizeof text) || strcmp(text, "#32770") != 0) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  if (CaptionOf(window) != kPageCaption || !GetDlgItem(window, search->marker)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND WaitPage(DWORD processId, int marker, DWORD pollMs) {
  double start = NowMs();
  for (;;) {
    Search search = {processId, marker, NULL};
    EnumWindows(FindPage, (LPARAM)&search);
    if (search.found) return search.found;
    if (NowMs() - start > kTimeoutMs) Fail("no page appeared");
    Sleep(pollMs);
  }
}

void Press(HWND page, int id) { PostMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }

int Drive() {
  printf("waiting\n");
  fflush(stdout);
  HWND mode = WaitPage(0, IDC_MODE_NEXT, 2);
  double seen = NowMs();
  double shownUnixMs = UnixMs();
  DWORD processId = 0;
  GetWindowThreadProcessId(mode, &processId);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) Fail("cannot open the installer's process");
  Press(mode, IDC_MODE_NEXT);
  HWND folder = WaitPage(processId, IDC_FOLDER_NEXT, 2);
  Press(folder, IDC_FOLDER_NEXT);
  HWND progress = WaitPage(processId, IDC_PROGRESS_BUTTON, 2);
  double working = NowMs();
  HWND button = GetDlgItem(progress, IDC_PROGRESS_BUTTON);
  // The caption is read from the server's copy of the window text, so this
  // poll never waits for the installer's interface thread.
  for (;;) {
    std::string text = CaptionOf(button);
    if (text == "Готово") break;
    if (text == "Закрыть") Fail("the installer reported an error");
    if (NowMs() - working > kTimeoutMs) Fail("the installation did not end");
    Sleep(5);
  }
  double done = NowMs();
  Press(progress, IDC_PROGRESS_START_APP);  // no application start after the run
  HWND launch = GetDlgItem(progress, IDC_PROGRESS_START_APP);
  while (SendMessageA(launch, BM_GETCHECK, 0, 0) != BST_UNCHECKED) {
    if (NowMs() - done > kTimeoutMs) Fail("the launch box stayed ticked");
    Sleep(1);
  }
  Press(progress, IDC_PROGRESS_BUTTON);
  if (WaitForSingleObject(process, kTimeoutMs) != WAIT_OBJECT_0) Fail("the installer did not end");
  double ended = NowMs();
  CloseHandle(process);
  // Milliseconds from the mode page's appearance: to the progress page, to
  // "Готово" seen, to the end of the process.
  printf("phases pages=%.1f worker=%.1f finish=%.1f\n", working - seen, done - working, ended - done);
  printf("first_page_unix_ms %.0f\n", shownUnixMs);
  return 0;
}

// ------------------------------------------------------------ first window

struct CaptionSearch {
  const char* caption;
  HWND found;
};

BOOL CALLBACK FindCaption(HWND window, LPARAM param) {
  CaptionSearch* search = (CaptionSearch*)param;
  if (!IsWindowVisible(window) || CaptionOf(window).compare(0, strlen(search->caption), search->caption) != 0)
    return TRUE;
  search->found = window;
  return FALSE;
}

int FirstWindow(const char* caption) {
  printf("waiting\n");
  fflush(stdout);
  double start = NowMs();
  for (;;) {
    CaptionSearch search = {caption, NULL};
    EnumWindows(FindCaption, (LPARAM)&search);
    if (search.found) break;
    if (NowMs() - start > kTimeoutMs) Fail("no window with that caption appeared");
    Sleep(2);
  }
  printf("first_page_unix_ms %.0f\n", UnixMs());
  return 0;
}

// ------------------------------------------------------------ clean

std::string CommonFolder(int csidl) {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(NULL, csidl, NULL, SHGFP_TYPE_CURRENT, path);
  return path;
}

int Clean() {
  const char* keys[] = {".qvp", "qvl", "Applications\\Vantorel.exe"};
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    if (!DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, view)) Fail("the uninstall entry is still there");
    for (const char* name : keys) {
      DeleteKeyTree(HKEY_LOCAL_MACHINE, (std::string("Software\\Classes\\") + name).c_str(), view);
      DeleteKeyTree(HKEY_CURRENT_USER, (std::string("Software\\Classes\\") + name).c_str(), view);
    }
  }
  RemoveTree(CommonFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\Vantorel.lnk");
  RemoveTree(CommonFolder(CSIDL_COMMON_PROGRAMS) + "\\Orvelstane");
  return 0;
}

// ------------------------------------------------------------ hold

int Hold() {
  // Being a process with a desktop keeps the prefix's explorer running too.
  GetDesktopWindow();
  printf("holding\n");
  fflush(stdout);
  for (;;) Sleep(60000);
}

}  // namespace

int main(int argc, char** argv) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_ticksPerMs = frequency.QuadPart / 1000.0;
  std::string command = argc >= 2 ? argv[1] : "";
  if (command == "first-window" && argc == 3) return FirstWindow(argv[2]);
  if (argc != 2) command = "";
  if (command == "drive") return Drive();
  if (command == "clean") return Clean();
  if (command == "hold") return Hold();
  fprintf(stderr, "usage: vbench_driver drive|first-window CAPTION|clean|hold\n");
  return 2;
}
