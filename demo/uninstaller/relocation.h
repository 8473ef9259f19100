// A running program cannot delete its own file, and the install folder
// cannot go while it holds Uninstall.exe. So the Uninstall.exe that the user
// (or the installer) starts is only the starter: it copies itself into a new
// folder below the temporary folder and starts the copy, the worker, which
// waits for the starter to end before it deletes the starter's file and the
// folders. The worker's own file and its folder are then scheduled for
// deletion at the next restart (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT,
// the documented way to delete a file that is in use).
//
// The worker runs elevated from that folder, so the folder is one that this
// starter made itself (CreateDirectory, never a name that exists) with an
// access list that lets only SYSTEM, the Administrators and the user who
// runs it write there: no other program can put a DLL beside the copy.
//
// The worker's command line:
//   "<copy>" /worker <starter handle> <result pipe handle or 0> "<original exe>" [/quiet]
// Both handles are inherited. The starter handle lets the worker wait for
// exactly that process (a process id could be reused). The result pipe
// exists only for /quiet: the worker sends its exit code through it before it
// waits, so that the starter can end with that code.
#pragma once

#include <windows.h>

// Starter side. resultPipe receives the pipe's reading end when quiet is set,
// else NULL. False when the copy could not be made or started (nothing of
// the installation has been touched then); unspellableTemp (MAX_PATH wide
// characters) then holds the temporary folder when the reason is that 1251
// cannot hold its name, and is empty otherwise.
bool StartWorkerCopy(const char* originalExe, bool quiet, HANDLE* resultPipe, wchar_t* unspellableTemp);

// Starter side, /quiet: the worker's code, or failureCode when the worker
// ended without sending one.
DWORD ReceiveWorkerResult(HANDLE resultPipe, DWORD failureCode);

// Worker side.
struct WorkerArguments {
  HANDLE starter;     // may be NULL
  HANDLE resultPipe;  // NULL unless quiet
  char originalExe[MAX_PATH];
  bool quiet;
};
bool ParseWorkerArguments(const char* commandLine, WorkerArguments* arguments);
void SendWorkerResult(HANDLE* resultPipe, DWORD code);  // once; closes the pipe
void WaitForStarterEnd(HANDLE starter);
void ScheduleOwnDeletion();  // the worker's file, then its folder

// The private folder. BuildPrivateFolderAcl makes its list: full access,
// inherited, for SYSTEM, the Administrators and the process's user, and no
// other entry (LocalFree the list). CreatePrivateFolder makes
// "<parent>\<stem>-<n>" for the first n from 0 whose name is free, with
// that list, protected from what the parent passes on; folder (MAX_PATH
// bytes) receives its path. False when no folder was made.
bool BuildPrivateFolderAcl(PACL* acl);
bool CreatePrivateFolder(const char* parent, const char* stem, char* folder);
