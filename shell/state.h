// The installer's process-wide state. Every variable exists with its initial
// value before WinMain runs and lives until the process ends. The pages fill
// the choices in; the worker thread reads them and reports back through the
// flags, the error text and the list of written files.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "payload/payload_limits.h"
#include "shell/wnd_pos.h"

// Exactly one flag is set; a new choice replaces the whole value.
struct InstallMode {
  bool install;
  bool runOnly;
  bool repair;
  bool uninstall;
};

const InstallMode kModeInstall = {true, false, false, false};
const InstallMode kModeRunOnly = {false, true, false, false};
const InstallMode kModeRepair = {false, false, true, false};
const InstallMode kModeUninstall = {false, false, false, true};

const int kErrorTextBytes = 1000;

extern InstallMode g_mode;
extern bool g_wantDesktopLink;
extern bool g_wantProgramsLink;
extern char g_installDir[MAX_PATH];
extern char g_workDir[MAX_PATH];
extern char g_desktopLinkPath[MAX_PATH];
extern char g_programsLinkPath[MAX_PATH];
extern CWndPos g_wndPos;
extern bool g_is64BitOs;
extern HINSTANCE g_hInstance;
extern HWND g_progressDlg;

// Written by one thread and polled by the other, with no lock: one-byte
// atomics, so that every read goes to memory and is never merged.
extern std::atomic<bool> g_pauseRequested;
extern std::atomic<bool> g_cancelRequested;
// Set whenever the pause is lifted, so that the paused worker goes on at
// once rather than at its next look a second later. Auto-reset; made with
// the process, before WinMain.
extern HANDLE g_pauseLifted;
// Clears g_pauseRequested and wakes the worker, which goes on at once: a
// cancel must be set before, or the worker may write past it.
void LiftPause();
// A run is under way: set by the progress page before it starts the worker,
// cleared once it has handled the run's end, rollback included. While it is
// set, a close request that reaches the owner window goes to the progress
// page, where it is a cancel.
extern std::atomic<bool> g_workerRunning;

// Written by the worker, read by the progress page only after the worker's
// completion message (which is sent synchronously).
extern bool g_workerSucceeded;
extern char g_errorText[kErrorTextBytes];
// The one writer of g_errorText: text, then, when path is given, a line
// break and the path. Cut only where the buffer ends, so a long path keeps
// its end whenever the whole text fits the 1000 bytes.
void SetErrorText(const char* text, const char* path = NULL);
// The same into any buffer of bytes bytes (at least one), always
// terminated within it.
void WriteErrorText(char* buffer, size_t bytes, const char* text, const char* path);
// A file the run wrote (its full path), and the name its previous file was
// renamed to (empty when there was none): the rollback deletes the one and
// renames the other back.
struct RecordedFile {
  std::string path;
  std::string kept;
};
// Every file of the run, in the order written. It grows with the payload,
// which the packer and the run limit to kMaxRecordedFiles files.
extern std::vector<RecordedFile> g_extractedFiles;

static_assert(kPathTextBytes == MAX_PATH, "the shared path rules count MAX_PATH bytes");
static_assert(sizeof(std::atomic<bool>) == 1, "the protocol flags are single bytes");
