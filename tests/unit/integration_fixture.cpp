/*
 * Stores in g_is64BitOs whether Windows is 64-bit, which must happen before InstallerView picks a
 * registry view by it.
 */
#include "integration_fixture.h"

#include "shell/state.h"

void SetArchitectureAsWinMain() {
  SYSTEM_INFO info = {};
  // GetSystemInfo would report x86 to a 32-bit process under WOW64.
  GetNativeSystemInfo(&info);
  g_is64BitOs = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

REGSAM InstallerView() {
  return g_is64BitOs ? KEY_WOW64_64KEY : 0;
}

bool SystemIsXp() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwMajorVersion == 5;
}

