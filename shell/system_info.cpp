/*
 * Asks the running system for its version and processor architecture; a query that fails or does
 * not exist counts as no.
 */
#include "shell/system_info.h"

#include <windows.h>

bool IsVistaOrLater() {
  OSVERSIONINFOA info = {};
  // GetVersionExA refuses a structure whose size is not filled in beforehand.
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExA(&info) && info.dwMajorVersion > 5;
}

bool Is64BitSystem() {
  // Looked up by name: the oldest systems lack it.
  typedef void(WINAPI * GetNativeSystemInfoFn)(LPSYSTEM_INFO);
  GetNativeSystemInfoFn getNative =
      (GetNativeSystemInfoFn)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo");
  if (!getNative) return false;
  SYSTEM_INFO info = {};
  getNative(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
         info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}
