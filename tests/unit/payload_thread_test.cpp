// The payload's check runs on a thread of its own from the start, and that
// thread then runs the installation: under Wine every thread costs about a
// megabyte of private memory, whatever its stack, and the stack of one
// that ended stays. The exe carries the installer's own payload.
//
// One process, one check: the cases follow each other in one test.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <set>

#include "payload/payload_resources.h"

namespace {

std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> threads;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return threads;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) threads.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return threads;
}

DWORD g_runThread;
int g_runPriority;
PayloadStatus g_verdictOnRun;
HANDLE g_runDone;

DWORD WINAPI HandedRun(LPVOID) {
  g_runThread = GetCurrentThreadId();
  g_runPriority = GetThreadPriority(GetCurrentThread());
  Payload payload;
  g_verdictOnRun = LoadPayload(&payload);
  SetEvent(g_runDone);
  return 1;
}

TEST(PayloadCheckThread, RunsTheRunItselfOnceItsVerdictIsIn) {
  g_runDone = CreateEventA(NULL, TRUE, FALSE, NULL);
  ASSERT_TRUE(g_runDone != NULL);
  EXPECT_FALSE(RunOnPayloadCheckThread(HandedRun)) << "a run handed over with no check's thread";

  StartPayloadCheck();
  // The verdict as the pages await it.
  HANDLE underWay = PayloadCheckUnderWay();
  if (underWay) {
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(underWay, 60000));
  }
  EXPECT_TRUE(PayloadCheckUnderWay() == NULL);
  Payload payload;
  ASSERT_EQ(kPayloadReady, LoadPayload(&payload));

  std::set<DWORD> before = ThreadsOfThisProcess();
  ASSERT_GE(before.size(), 2u) << "the check's thread is gone once its verdict is in";
  ASSERT_TRUE(RunOnPayloadCheckThread(HandedRun));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_runDone, 60000)) << "the handed run never ran";
  EXPECT_NE(GetCurrentThreadId(), g_runThread);
  EXPECT_EQ(1u, before.count(g_runThread)) << "the run got a thread of its own, not the check's";
  EXPECT_EQ(THREAD_PRIORITY_NORMAL, g_runPriority) << "the run kept the check's lower priority";
  EXPECT_EQ(kPayloadReady, g_verdictOnRun);
  EXPECT_FALSE(RunOnPayloadCheckThread(HandedRun)) << "a second run handed to the same thread";
}

}  // namespace
