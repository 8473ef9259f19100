// Child program of the version tests: Wine gives each program the Windows
// version set for its file name, so the test runs this one under each
// version it wants to see. Reports in its exit code:
//   100 * major + 10 * minor + (IsVistaOrLater() ? 1 : 0)
// Like the installer, it carries no manifest that declares supported
// systems, so Windows 8 and later report themselves as 6.2 to it.
#include <windows.h>

#include "shell/system_info.h"

int main() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return 1;
  return (int)(info.dwMajorVersion * 100 + info.dwMinorVersion * 10) + (IsVistaOrLater() ? 1 : 0);
}
