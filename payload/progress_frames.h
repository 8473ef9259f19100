// The progress page at the screen's pace, without the worker waiting on it.
// The extraction keeps the newest state here and hands it to the page at
// most once per frame, only what changed since the frame before; a screen
// shows about 30 frames a second, and every update beyond that is drawn and
// thrown away. A frame is handed over through a buffer under a lock and a
// posted notice (ID_SHOW_PROGRESS), which the page answers with
// ShowProgressFrame: a synchronous send would make the worker wait for the
// page's repaint, a few milliseconds under Wine. FlushFrames makes the page
// exact where a person looks, before a pause, at a failure and at the end,
// and there it waits for the page: the page must show that state before the
// worker goes on (into the pause, the rollback, the completion).
#pragma once

#include <windows.h>

#include <cstdint>

// The least time between two frames, in milliseconds: ten a second, which
// a bar and a file name read as live. Every frame is painted on the page's
// thread, and under Wine its paints queue at the one system server the
// worker's file calls go through, so each frame more slows the writing.
const DWORD kFrameMs = 100;

// The clock that decides when a frame is due: milliseconds that only move
// forward, read on the worker thread. GetTickCount by default (XP has no
// GetTickCount64; the difference of two readings is taken in 32 bits, which
// stays right across its wrap every 49.7 days). Unit tests replace it.
typedef DWORD (*FrameClock)();
extern FrameClock g_frameClock;

// What the page should show, IDC_PROGRESS_FILE_PATH (the file being
// written), IDC_PROGRESS_FILE_BAR (the position in it) and
// IDC_PROGRESS_FILES_BAR (the files finished in the run), and what was last
// handed to the page. One per extraction call, on the worker's stack.
struct FrameBar {
  uint32_t value;
  bool set;    // a value was given
  uint32_t sent;
  bool shown;  // a value was handed over
};

struct ProgressFrames {
  char label[MAX_PATH];
  uint32_t file;       // the files begun
  uint32_t labelFile;  // the file whose label was handed over last
  FrameBar filePosition;
  FrameBar filesDone;
  DWORD lastFrame;
};

// Nothing shown yet; the first frame is due one frame from now.
void BeginFrames(ProgressFrames* frames);
// The benchmark build writes out its count of page messages here; elsewhere
// it does nothing.
void EndFrames(const ProgressFrames* frames);

void FrameFile(ProgressFrames* frames, const char* path);  // the label
void FrameFilePosition(ProgressFrames* frames, uint32_t position);
void FrameFilesDone(ProgressFrames* frames, uint32_t count);

// After every piece: hands a frame to the page when one is due, and goes on
// at once.
void TickFrames(ProgressFrames* frames);
// Hands what changed to the page now, and returns once the page shows it.
void FlushFrames(ProgressFrames* frames);

// The page's side, on its own thread, for ID_SHOW_PROGRESS: shows on page
// what the worker handed over since the last call (nothing when a flush has
// shown it already).
void ShowProgressFrame(HWND page);

// Whether a posted notice waits for the page (for tests, which keep the
// worker in step with the page through their clock).
bool FrameNoticePending();
