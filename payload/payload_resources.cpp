#include "payload/payload_resources.h"

#include <windows.h>

#include "payload/container_check.h"
#include "payload/container_format.h"
#include "payload/crc32.h"
#include "payload/test_hold.h"

const char kPayloadDamagedText[] = "Установщик повреждён. Загрузите его заново.";

namespace {

struct Found {
  const void* bytes;
  DWORD length;
};

// NULL bytes when the resource is not there; *loaded false when it is there
// but cannot be loaded.
Found FindBinary(int id, bool* loaded) {
  Found found = {NULL, 0};
  HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(id), "Binary");
  if (!resource) return found;
  HGLOBAL data = LoadResource(NULL, resource);
  found.bytes = data ? LockResource(data) : NULL;
  found.length = SizeofResource(NULL, resource);
  if (!found.bytes) *loaded = false;
  return found;
}

}  // namespace

PayloadStatus CheckPayloadResources(Payload* payload) {
  bool loaded = true;
  Found program = FindBinary(kPayloadProgramResource, &loaded);
  Found work = FindBinary(kPayloadWorkResource, &loaded);
  Found sums = FindBinary(kPayloadSumsResource, &loaded);
  if (!program.bytes && loaded) return kPayloadMissing;
  if (!work.bytes && loaded) return kPayloadMissing;
  if (!loaded) return kPayloadUnloadable;
  // Checksums missing: an installer made without them cannot be told from
  // a damaged one.
  if (!sums.bytes || sums.length != kPayloadSumsBytes) return kPayloadDamaged;
  // The directory's own check first: it costs next to nothing and names
  // the fault that the checksum would only confirm.
  if (CheckContainer(program.bytes, program.length) != kContainerIntact ||
      CheckContainer(work.bytes, work.length) != kContainerIntact)
    return kPayloadDamaged;
  const unsigned char* sum = static_cast<const unsigned char*>(sums.bytes);
  if (Crc32(program.bytes, program.length) != PayloadRead32(sum) ||
      Crc32(work.bytes, work.length) != PayloadRead32(sum + 4))
    return kPayloadDamaged;
  payload->program = program.bytes;
  payload->programCount = PayloadCount(program.bytes);
  payload->work = work.bytes;
  payload->workCount = PayloadCount(work.bytes);
  return kPayloadReady;
}

namespace {

// The resources are mapped read-only and never change while the process
// runs, so they are checked once: on a thread of its own from the start,
// or by the first caller. The verdict is written before that thread ends,
// or by the page that goes on to the run before it starts the worker
// (thread creation orders the writes before its reads).
HANDLE checkThread;
bool checked;
PayloadStatus verdict;
Payload checkedPayload;

DWORD WINAPI CheckOnItsOwnThread(LPVOID) {
  if (HoldsPayloadCheckForTest()) HoldForTest();
  verdict = CheckPayloadResources(&checkedPayload);
  return 0;
}

}  // namespace

void StartPayloadCheck() {
  if (checked || checkThread) return;
  checkThread = CreateThread(NULL, 0, CheckOnItsOwnThread, NULL, CREATE_SUSPENDED, NULL);
  if (!checkThread) return;
  // Below the pages, so that on one processor it takes only the time they
  // leave; a page that needs the verdict waits for it, and then the check
  // has the processor to itself.
  SetThreadPriority(checkThread, THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(checkThread);
}

HANDLE PayloadCheckUnderWay() {
  return checkThread && WaitForSingleObject(checkThread, 0) == WAIT_TIMEOUT ? checkThread : NULL;
}

PayloadStatus LoadPayload(Payload* payload) {
  if (checkThread) {
    // Returns at once once the thread has ended; its writes come before.
    WaitForSingleObject(checkThread, INFINITE);
  } else if (!checked) {
    verdict = CheckPayloadResources(&checkedPayload);
    checked = true;
  }
  if (verdict == kPayloadReady) *payload = checkedPayload;
  return verdict;
}
