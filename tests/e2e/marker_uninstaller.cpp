// A stand-in for a program that the installer starts (Uninstall.exe, or a
// decoy at a path that a wrong command line would reach). It records that
// it ran: "<its own path>.marker" beside itself holds its path and its
// command line, then it ends with exit code 0.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::string content = std::string("module=") + path + "\r\ncommand=" + GetCommandLineA() + "\r\n";
  std::string marker = std::string(path) + ".marker";
  std::string partial = marker + ".partial";
  // Written under another name first, so the driver never reads half a marker.
  HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  BOOL ok = WriteFile(file, content.data(), (DWORD)content.size(), &written, NULL);
  CloseHandle(file);
  if (!ok || written != content.size()) return 1;
  return MoveFileExA(partial.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
