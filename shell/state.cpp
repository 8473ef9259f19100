#include "shell/state.h"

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
HANDLE g_pauseLifted = CreateEventA(NULL, FALSE, FALSE, NULL);
bool g_workerSucceeded;
char g_errorText[kErrorTextBytes];
char g_extractedFiles[kMaxRecordedFiles][MAX_PATH];
char g_keptFiles[kMaxRecordedFiles][MAX_PATH];
int g_extractedCount;

void LiftPause() {
  g_pauseRequested = false;
  SetEvent(g_pauseLifted);
}
