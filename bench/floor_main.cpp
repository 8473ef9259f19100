// The floor of the whole-install benchmark, as a process of its own: the
// payload that the installer carries, written from this program's own
// resources with one WriteFile per file, and nothing else.
//
//   vbench_floor APPFOLDER WORKFOLDER
//
// A GUI-subsystem program like the installer and its peer, so that all of
// them pay the same process start under Wine. Exit code 0 when every file
// was written.
#include <windows.h>

#include <stdlib.h>

#include "bench/floor_write.h"
#include "payload/container_format.h"

namespace {

const void* Container(int id) {
  HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(id), "Binary");
  HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
  return loaded ? LockResource(loaded) : NULL;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc != 3) return 2;
  const void* program = Container(kPayloadProgramResource);
  const void* work = Container(kPayloadWorkResource);
  if (!program || !work) return 3;
  uint64_t bytes = 0;
  if (!WriteContainerWhole(program, __argv[1], &bytes)) return 1;
  if (!WriteContainerWhole(work, __argv[2], &bytes)) return 1;
  return 0;
}
