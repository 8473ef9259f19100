#include "payload/test_end.h"

#ifdef VANTOREL_TEST_END

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "shell/path_text.h"
#include "shell/platform_text.h"

namespace {

struct EndPoint {
  bool armed;
  bool appears;  // else disappears
  bool isKey;
  char name[MAX_PATH];
  long wanted;  // the n-th change of that kind
  long seen;
  bool present;
};

bool Present(const EndPoint& point) {
  if (!point.isKey) return PathExists(point.name);
  HKEY key;
  // The view of the installation's entry: the 64-bit one where there is one
  // (the flag is ignored on a 32-bit system).
  if (RegOpenKeyEx1251(HKEY_LOCAL_MACHINE, point.name, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

EndPoint ReadEndPoint() {
  EndPoint point = {};
  char text[MAX_PATH + 16];
  DWORD length = GetEnvironmentVariable1251(kTestEndVariable, text, sizeof text);
  if (length < 2 || length >= sizeof text || (text[0] != '+' && text[0] != '-')) return point;
  point.appears = text[0] == '+';
  point.wanted = 1;
  if (char* count = std::strrchr(text, '#')) {
    char* end = count + 1;
    long n = std::strtol(count + 1, &end, 10);
    if (end == count + 1 || *end != 0 || n < 1) return point;
    point.wanted = n;
    *count = 0;
  }
  const char* name = text + 1;
  point.isKey = _strnicmp(name, "HKLM\\", 5) == 0;
  if (point.isKey) name += 5;
  if (!name[0] || std::strlen(name) >= sizeof point.name) return point;
  std::strcpy(point.name, name);
  point.present = Present(point);
  point.armed = true;
  return point;
}

// Read as the process starts, before any change can have been made.
EndPoint g_endPoint = ReadEndPoint();

}  // namespace

void NoteChangeForTest() {
  EndPoint& point = g_endPoint;
  if (!point.armed) return;
  bool present = Present(point);
  if (present == point.present) return;
  point.present = present;
  if (present != point.appears) return;
  if (++point.seen < point.wanted) return;
  TerminateProcess(GetCurrentProcess(), kTestEndExitCode);
}

#endif
