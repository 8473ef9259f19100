// A planted DLL: copied beside a program under a system DLL's name, it
// records each process that loads it in "<its own path>.loaded" (one line
// per process: the process's exe). It exports nothing; a process that loads
// it instead of the system's DLL will fail to find its functions, which is
// fine, since the record is written before that.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char dll[MAX_PATH], exe[MAX_PATH];
  DWORD dllLength = GetModuleFileNameA(self, dll, MAX_PATH - 8);
  DWORD exeLength = GetModuleFileNameA(NULL, exe, MAX_PATH);
  if (dllLength == 0 || dllLength >= MAX_PATH - 8 || exeLength == 0 || exeLength >= MAX_PATH) return TRUE;
  lstrcatA(dll, ".loaded");
  HANDLE file = CreateFileA(dll, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(file, exe, exeLength, &written, NULL);
    WriteFile(file, "\r\n", 2, &written, NULL);
    CloseHandle(file);
  }
  return TRUE;
}
