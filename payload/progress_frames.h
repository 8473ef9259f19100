// The progress page at the screen's pace. Every send to the page is a
// synchronous cross-thread message that waits for a repaint, so the
// extraction keeps the newest state here and sends it at most once per
// frame, only what changed since the frame before; a screen shows about 30
// frames a second, and every update beyond that is drawn and thrown away.
// FlushFrames makes the page exact where a person looks: before a pause, at a
// failure and at the end.
#pragma once

#include <windows.h>

#include <cstdint>

// The least time between two frames, in milliseconds: one of a screen
// drawn 30 times a second.
const DWORD kFrameMs = 33;

// The clock that decides when a frame is due: milliseconds that only move
// forward, read on the worker thread. GetTickCount by default (XP has no
// GetTickCount64; the difference of two readings is taken in 32 bits, which
// stays right across its wrap every 49.7 days). Unit tests replace it.
typedef DWORD (*FrameClock)();
extern FrameClock g_frameClock;

// What the page should show, IDC_PROGRESS_FILE_PATH (the file being
// written), IDC_PROGRESS_FILE_BAR (the position in it) and
// IDC_PROGRESS_FILES_BAR (the files finished in the run), and what it was
// last sent. One per extraction call, on the worker's stack.
struct FrameBar {
  uint32_t value;
  bool set;    // a value was given
  uint32_t sent;
  bool shown;  // a value was sent
};

struct ProgressFrames {
  char label[MAX_PATH];
  uint32_t file;       // the files begun
  uint32_t labelFile;  // the file whose label was sent last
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

// After every piece: sends a frame when one is due.
void TickFrames(ProgressFrames* frames);
// Sends what changed, now.
void FlushFrames(ProgressFrames* frames);
