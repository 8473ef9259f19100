#include "shell/dll_loading.h"

#include <windows.h>
#include <commctrl.h>

#include "shell/path_text.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

void RestrictDllSearch() {
  // Both functions are looked up by name: XP before SP1 has neither, and the
  // exe must still start there.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  typedef BOOL(WINAPI * SetDllDirectoryWFn)(LPCWSTR);
  SetDefaultDllDirectoriesFn setDefault =
      (SetDefaultDllDirectoriesFn)(void*)GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // Without it, at least take the application's folder's successor, the
  // current folder, out of the search.
  SetDllDirectoryWFn setDirectory = (SetDllDirectoryWFn)(void*)GetProcAddress(kernel, "SetDllDirectoryW");
  if (setDirectory) setDirectory(L"");
}

bool RegisterProgressBarClass() {
  char path[MAX_PATH];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  if (AppendPath(path, "\\comctl32.dll") != S_OK) return false;
  HMODULE comctl = LoadLibraryA(path);
  if (!comctl) return false;
  typedef BOOL(WINAPI * InitCommonControlsExFn)(const INITCOMMONCONTROLSEX*);
  InitCommonControlsExFn init = (InitCommonControlsExFn)(void*)GetProcAddress(comctl, "InitCommonControlsEx");
  if (!init) return false;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  // The module stays loaded for the life of the process: the class lives in it.
  return init(&controls) != FALSE;
}
