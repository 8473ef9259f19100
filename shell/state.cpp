/*
 * Defines the process-wide variables and the two helpers that change them in a fixed order. Error
 * texts are built piece by piece at one running offset, which finally places the terminator.
 */
#include "shell/state.h"

#include <cstring>

InstallMode g_mode = kModeInstall;
bool g_wantDesktopLink = true;
bool g_wantProgramsLink = true;
char g_installDir[MAX_PATH];
char g_workDir[MAX_PATH];
char g_desktopLinkPath[MAX_PATH];
char g_programsLinkPath[MAX_PATH];
CWndPos g_wndPos;
bool g_is64BitOs;
HINSTANCE g_hInstance;
HWND g_progressDlg;
std::atomic<bool> g_pauseRequested(false);
std::atomic<bool> g_workerRunning(false);
std::atomic<bool> g_cancelRequested(false);
// Starts unsignalled; a set with nobody waiting stays until one wait consumes it.
HANDLE g_pauseLifted = CreateEventA(NULL, FALSE, FALSE, NULL);
bool g_workerSucceeded;
char g_errorText[kErrorTextBytes];
std::vector<RecordedFile> g_extractedFiles;

void LiftPause() {
  // The flag falls before the event is set, so a thread woken by it finds the pause already
  // lifted.
  g_pauseRequested = false;
  SetEvent(g_pauseLifted);
}

namespace {

// Appends what fits of text at *used, leaving room for the terminator.
void AppendCut(char* buffer, size_t bytes, size_t* used, const char* text) {
  // Needs *used <= bytes - 1, or the subtraction wraps: 1000 bytes with 990 used leave room for 9.
  size_t room = bytes - 1 - *used;
  size_t length = std::strlen(text);
  if (length > room) length = room;
  std::memcpy(buffer + *used, text, length);
  *used += length;
}

}  // namespace

void WriteErrorText(char* buffer, size_t bytes, const char* text, const char* path) {
  size_t used = 0;
  AppendCut(buffer, bytes, &used, text);
  if (path) {
    AppendCut(buffer, bytes, &used, "\n");
    AppendCut(buffer, bytes, &used, path);
  }
  buffer[used] = 0;
}

void SetErrorText(const char* text, const char* path) { WriteErrorText(g_errorText, sizeof g_errorText, text, path); }
