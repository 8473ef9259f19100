// The canary's positive control: a program without any restriction of the
// DLL search that loads "comctl32.dll" by its bare name, as a careless
// program would. Beside a planted canary (and with Wine told to prefer a
// native comctl32) it must get the canary; if it does not, a test that the
// installer does not get it proves nothing.
// Exit code: 0 the DLL came from this program's folder, 1 it came from
// elsewhere, 2 it did not load. Wine names a builtin DLL by the path where
// it found a file of that name, so 0 alone does not prove that the canary
// ran; its record does.
#include <windows.h>
#include <string.h>

int main() {
  char exe[MAX_PATH], dll[MAX_PATH];
  DWORD exeLength = GetModuleFileNameA(NULL, exe, MAX_PATH);
  HMODULE module = LoadLibraryA("comctl32.dll");
  if (!module) return 2;
  GetModuleFileNameA(module, dll, MAX_PATH);
  char* exeSlash = strrchr(exe, '\\');
  char* dllSlash = strrchr(dll, '\\');
  if (exeLength == 0 || !exeSlash || !dllSlash) return 1;
  *exeSlash = 0;
  *dllSlash = 0;
  return _stricmp(exe, dll) == 0 ? 0 : 1;
}
