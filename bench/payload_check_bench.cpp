// What the payload check costs before an installation writes anything
// (LoadPayload makes it once per process): CheckPayloadResources on the
// payload carried in this program's resources (the installer's,
// resources/installer.rc is compiled in), the directory checks of both
// containers and the CRC-32 of all their bytes.
//
//   vbench_check [RUNS]
//
// Prints the payload's size and the check's wall time (median, min, max).
// The first run also pages the mapped payload in from the file, as the
// installer's one check does; the runs after it find the pages in memory.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "payload/container_format.h"
#include "payload/payload_resources.h"

int main(int argc, char** argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 15;
  if (runs < 1) runs = 1;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> ms;
  Payload payload = {};
  for (int i = 0; i < runs; ++i) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    PayloadStatus status = CheckPayloadResources(&payload);
    QueryPerformanceCounter(&end);
    if (status != kPayloadReady) {
      printf("the payload did not pass its check (status %d)\n", int(status));
      return 1;
    }
    ms.push_back(double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
  }
  double first = ms[0];
  std::sort(ms.begin(), ms.end());
  DWORD bytes = SizeofResource(NULL, FindResourceA(NULL, MAKEINTRESOURCEA(kPayloadProgramResource), "Binary")) +
                SizeofResource(NULL, FindResourceA(NULL, MAKEINTRESOURCEA(kPayloadWorkResource), "Binary"));
  printf("payload check: %lu bytes in %u + %u entries; %d runs\n", (unsigned long)bytes, payload.programCount,
         payload.workCount, runs);
  printf("  first run %.1f ms; median %.1f ms, min %.1f, max %.1f (%.0f MB/s at the median)\n", first,
         ms[ms.size() / 2], ms.front(), ms.back(), bytes / 1048576.0 / (ms[ms.size() / 2] / 1000.0));
  return 0;
}
