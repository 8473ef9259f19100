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
// or by the first caller. The verdict is written before that thread sets
// verdictIn, or by the page that goes on to the run before it starts the
// worker (thread creation orders the writes before its reads).
HANDLE checkThread;
HANDLE verdictIn;  // manual reset
bool checked;
PayloadStatus verdict;
Payload checkedPayload;
// The run handed to the check's thread, and the event that hands it over.
LPTHREAD_START_ROUTINE handedRun;
HANDLE runHanded;

DWORD WINAPI CheckOnItsOwnThread(LPVOID) {
  if (HoldsPayloadCheckForTest()) HoldForTest();
  verdict = CheckPayloadResources(&checkedPayload);
  SetEvent(verdictIn);
  // Every thread costs about a megabyte of private memory under Wine,
  // whatever its stack, so this one stays for the run rather than end and
  // leave it to another. A process that never runs one ends it here.
  WaitForSingleObject(runHanded, INFINITE);
  return handedRun(NULL);
}

}  // namespace

void StartPayloadCheck() {
  if (checked || checkThread) return;
  verdictIn = CreateEventA(NULL, TRUE, FALSE, NULL);
  runHanded = CreateEventA(NULL, FALSE, FALSE, NULL);
  if (!verdictIn || !runHanded) return;
  checkThread = CreateThread(NULL, 0, CheckOnItsOwnThread, NULL, CREATE_SUSPENDED, NULL);
  if (!checkThread) return;
  // Below the pages, so that on one processor it takes only the time they
  // leave; a page that needs the verdict waits for it, and then the check
  // has the processor to itself.
  SetThreadPriority(checkThread, THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(checkThread);
}

HANDLE PayloadCheckUnderWay() {
  return checkThread && WaitForSingleObject(verdictIn, 0) == WAIT_TIMEOUT ? verdictIn : NULL;
}

PayloadStatus LoadPayload(Payload* payload) {
  if (checkThread) {
    // Returns at once once the verdict is in; its writes come before.
    WaitForSingleObject(verdictIn, INFINITE);
  } else if (!checked) {
    verdict = CheckPayloadResources(&checkedPayload);
    checked = true;
  }
  if (verdict == kPayloadReady) *payload = checkedPayload;
  return verdict;
}

bool RunOnPayloadCheckThread(LPTHREAD_START_ROUTINE run) {
  if (!checkThread || handedRun) return false;
  handedRun = run;
  // The run is what the user waits for now.
  SetThreadPriority(checkThread, THREAD_PRIORITY_NORMAL);
  return SetEvent(runHanded) != FALSE;
}
