// The installer's payload as its own resources hold it: the two containers
// and their checksums, found, loaded and checked before anything is
// written. A download cut short or a damaged copy is refused as a whole.
#pragma once

#include <windows.h>

#include <cstdint>

struct Payload {
  const void* program;  // container 109, for the install folder
  uint32_t programCount;
  const void* work;  // container 110, for the work folder
  uint32_t workCount;
};

enum PayloadStatus {
  kPayloadReady,
  kPayloadMissing,     // resource 109 or 110 is not there
  kPayloadUnloadable,  // one of them cannot be loaded
  kPayloadDamaged,     // a container fails its check or its checksum, or the checksums are missing
};

// Starts the check on a thread of its own, so that it runs while the first
// pages are shown and read; the thread then waits to be handed the run
// (RunOnPayloadCheckThread). The shipped installer's entry calls it.
// Without it, the first LoadPayload checks.
void StartPayloadCheck();

// Fills *payload only when the status is kPayloadReady. The check runs once
// per process; later calls get its verdict, waiting for it if it is still
// being made. The interface thread must not wait here (a large payload on
// slow media takes long): a page awaits the verdict first, handling its
// messages meanwhile (AwaitPayloadVerdict, pages/pages.h).
PayloadStatus LoadPayload(Payload* payload);

// While the check's verdict is not in yet, an event that is signalled when
// it is; else NULL.
HANDLE PayloadCheckUnderWay();

// Hands run to the check's thread, which runs it (once, at normal
// priority) as soon as its verdict is in, and ends with it. False when
// there is no such thread (StartPayloadCheck was not called, or could not
// make it) or it has been handed a run already: the caller then makes a
// thread of its own.
bool RunOnPayloadCheckThread(LPTHREAD_START_ROUTINE run);

// The check itself, made afresh on every call (for the benchmark).
PayloadStatus CheckPayloadResources(Payload* payload);

extern const char kPayloadDamagedText[];
