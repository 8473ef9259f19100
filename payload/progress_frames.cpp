#include "payload/progress_frames.h"

#include <commctrl.h>

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
#include <cstdio>
#endif

#include "resources/resource_ids.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

DWORD TickClock() { return GetTickCount(); }

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
// The benchmark build only (bench/run.sh): the messages sent to the page in
// the process so far, written to the file that VANTOREL_PAGE_MESSAGES_FILE
// names each time a call ends, so that the file holds the run's total.
unsigned long pageMessages = 0;
#endif

void CountMessage() {
#ifdef VANTOREL_COUNT_PAGE_MESSAGES
  ++pageMessages;
#endif
}

void Send(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  CountMessage();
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
  if (!GetEnvironmentVariable1251("VANTOREL_PAGE_MESSAGES_FILE", name, sizeof name)) return;
  HANDLE file = CreateFile1251(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  char count[32];
  int length = std::snprintf(count, sizeof count, "%lu\n", pageMessages);
  DWORD written = 0;
  WriteFile(file, count, DWORD(length), &written, NULL);
  CloseHandle(file);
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
    CountMessage();
    SetDlgItemText1251(g_progressDlg, IDC_PROGRESS_FILE_PATH, frames->label);
    frames->labelFile = frames->file;
  }
  SendBar(IDC_PROGRESS_FILE_BAR, &frames->filePosition);
  SendBar(IDC_PROGRESS_FILES_BAR, &frames->filesDone);
}
