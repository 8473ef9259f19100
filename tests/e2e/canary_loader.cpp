// The canary's positive control: a program without any restriction of the
// DLL search that loads DLLs by their bare names, as a careless program
// would: the names that the environment variable CANARY_DLLS lists (parted
// by spaces), or "comctl32.dll" without it. Beside planted canaries (and with Wine told to prefer native DLLs of
// those names) it must get the canaries; if it does not, a test that the
// installer does not get them proves nothing.
// Exit code: 0 every DLL came from this program's folder, 1 one came from
// elsewhere, 2 one did not load. Wine names a builtin DLL by the path where
// it found a file of that name, so 0 alone does not prove that a canary
// ran; its record does.
#include <windows.h>
#include <string.h>

namespace {

int LoadFromOwnFolder(const char* name) {
  char exe[MAX_PATH], dll[MAX_PATH];
  DWORD exeLength = GetModuleFileNameA(NULL, exe, MAX_PATH);
  HMODULE module = LoadLibraryA(name);
  if (!module) return 2;
  GetModuleFileNameA(module, dll, MAX_PATH);
  char* exeSlash = strrchr(exe, '\\');
  char* dllSlash = strrchr(dll, '\\');
  if (exeLength == 0 || !exeSlash || !dllSlash) return 1;
  *exeSlash = 0;
  *dllSlash = 0;
  return _stricmp(exe, dll) == 0 ? 0 : 1;
}

}  // namespace

int main() {
  char names[1024];
  DWORD length = GetEnvironmentVariableA("CANARY_DLLS", names, sizeof(names));
  if (length == 0 || length >= sizeof(names)) return LoadFromOwnFolder("comctl32.dll");
  int worst = 0;
  for (char* name = strtok(names, " "); name; name = strtok(NULL, " ")) {
    int result = LoadFromOwnFolder(name);
    if (result > worst) worst = result;
  }
  return worst;
}
