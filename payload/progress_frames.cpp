#include "payload/progress_frames.h"

#include <commctrl.h>

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
#include <cstdio>
#endif

#include "resources/resource_ids.h"
#include "shell/path_text.h"
#include "shell/state.h"

namespace {

DWORD TickClock() { return GetTickCount(); }

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
// The benchmark build only (bench/run.sh): the messages sent to the page in
// the process so far, written to the file that VANTOREL_PAGE_MESSAGES_FILE
// names each time a call ends, so that the file holds the run's total.
unsigned long pageMessages = 0;
#endif

void Send(int id, UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef VANTOREL_COUNT_PAGE_MESSAGES
  ++pageMessages;
#endif
  SendDlgItemMessageA(g_progressDlg, id, message, wParam, lParam);
}

void SendBar(int id, FrameBar* bar) {
  if (!bar->set || (bar->shown && bar->sent == bar->value)) return;
  Send(id, PBM_SETPOS, bar->value, 0);
  bar->sent = bar->value;
  bar->shown = true;
}

}  // namespace

FrameClock g_frameClock = TickClock;

void BeginFrames(ProgressFrames* frames) {
  ZeroMemory(frames, sizeof *frames);
  frames->lastFrame = g_frameClock();
}

void EndFrames(const ProgressFrames*) {
#ifdef VANTOREL_COUNT_PAGE_MESSAGES
  char name[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("VANTOREL_PAGE_MESSAGES_FILE", name, sizeof name);
  if (length == 0 || length >= sizeof name) return;
  FILE* file = std::fopen(name, "w");
  if (!file) return;
  std::fprintf(file, "%lu\n", pageMessages);
  std::fclose(file);
#endif
}

void FrameFile(ProgressFrames* frames, const char* path) {
  CopyPath(frames->label, path);
  ++frames->file;
}

void FrameFilePosition(ProgressFrames* frames, uint32_t position) {
  frames->filePosition.value = position;
  frames->filePosition.set = true;
}

void FrameFilesDone(ProgressFrames* frames, uint32_t count) {
  frames->filesDone.value = count;
  frames->filesDone.set = true;
}

void TickFrames(ProgressFrames* frames) {
  DWORD now = g_frameClock();
  // Unsigned: right across GetTickCount's wrap.
  if (DWORD(now - frames->lastFrame) < kFrameMs) return;
  frames->lastFrame = now;
  FlushFrames(frames);
}

void FlushFrames(ProgressFrames* frames) {
  if (frames->file != frames->labelFile) {
    Send(IDC_PROGRESS_FILE_PATH, WM_SETTEXT, 0, (LPARAM)frames->label);
    frames->labelFile = frames->file;
  }
  SendBar(IDC_PROGRESS_FILE_BAR, &frames->filePosition);
  SendBar(IDC_PROGRESS_FILES_BAR, &frames->filesDone);
}
