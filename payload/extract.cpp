#include "payload/extract.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "payload/container_format.h"
#include "payload/directory.h"
#include "payload/payload_limits.h"
#include "payload/previous_files.h"
#include "payload/progress_frames.h"
#include "payload/run_journal.h"
#include "payload/test_end.h"
#include "payload/test_hold.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

const char kFolderFailedText[] = "Невозможно создать директори(ю/и) установки, возможно нет прав";
const char kFileFailedText[] = "Невозможно создать файл(ы) установки, возможно нет прав";
const char kWriteFailedText[] = "Невозможно записать файл(ы) установки, возможно нет места на диске";
const char kCancelledText[] = "Установка отменена пользователем";
const char kTooManyFilesText[] = "Невозможно установить более 1000 файлов, установщик повреждён";
const char kNoMemoryText[] = "Недостаточно памяти для распаковки файлов установки";
const char kPathTooLongText[] = "Слишком длинный путь к файлу установки";
const char kCannotKeepText[] =
    "Невозможно заменить файл установки, возможно он используется другой программой или нет прав:";
const char kJournalFailedText[] =
    "Невозможно записать журнал установки в папку программы, возможно нет места на диске или прав";

namespace {

// Pause and cancel are looked at before every piece, so a piece is the most
// that is still written once either is asked for: 64 KB, well under a
// millisecond's writing. Pieces go to the disk as they are, straight from
// the mapped payload, through the wide CreateFile (a stdio stream would
// read the path in the system's code page, and copy every byte).
const uint32_t kPieceBytes = kExtractPieceBytes;

// Creates the file or cuts an existing one to nothing; others may still
// open it meanwhile, as with a stdio stream.
HANDLE OpenOutput(const char* path) {
  return CreateFile1251(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, NULL);
}

// False unless every byte was written.
bool WritePiece(HANDLE file, const unsigned char* data, uint32_t bytes) {
  DWORD written = 0;
  return bytes == 0 || (WriteFile(file, data, bytes, &written, NULL) && written == bytes);
}

void Fail(bool* result, const char* text) {
  *result = false;
  SetErrorText(text);
}

// Takes the file into the record before anything is written to it, so that
// no file of the run is ever missing from the rollback. False, with the
// run's text, when memory ran out (the room for the entries is taken first;
// the texts could still fail).
bool Record(const char* path, const char* kept, bool* result) {
  try {
    g_extractedFiles.push_back(RecordedFile{path, kept});
  } catch (const std::bad_alloc&) {
    Fail(result, kNoMemoryText);
    return false;
  }
  return true;
}

// Copies one file's data to the open file piece by piece; runIndex is the
// file's place in the whole run. On a cancel or a failed write *result is
// false and the text says which.
void CopyData(HANDLE out, const unsigned char* data, uint64_t size, uint32_t runIndex, ProgressFrames* frames,
              bool* result) {
  uint32_t divisor = uint32_t(size / 1000);
  uint64_t written = 0;
  uint32_t piece = size < kPieceBytes ? uint32_t(size) : kPieceBytes;
  // Sent with the next frame, unless a piece moves the bar first.
  FrameFilePosition(frames, 0);
  for (;;) {
    if (g_pauseRequested) {
      // The page shows where the run stands while its question is open.
      FlushFrames(frames);
      NoteTestPause();
      // Woken as the page lifts the pause; a second is the longest it
      // waits before it looks again, as it did with a sleep.
      while (g_pauseRequested)
        if (WaitForSingleObject(g_pauseLifted, 1000) == WAIT_FAILED) Sleep(1000);
    }
    if (g_cancelRequested) {
      Fail(result, kCancelledText);
      return;
    }
    if (!WritePiece(out, data + written, piece)) {
      Fail(result, kWriteFailedText);
      return;
    }
    written += piece;
    if (size - written < piece) piece = uint32_t(size - written);
    FrameFilePosition(frames, divisor == 0 ? 1000 : uint32_t(written / divisor));
    if (written <= kPieceBytes && HoldsForTest(runIndex)) {
      // Held after the file's first piece, with the page up to date.
      FlushFrames(frames);
      HoldForTest();
    }
    TickFrames(frames);
    if (written >= size) return;
  }
}

}  // namespace

bool ExtractContainer(const void* container, uint32_t count, const char* targetFolder, int progressBase,
                      bool shared) {
  bool result = true;
  // A run writes at most 1000 files, as the packer allows; a payload that
  // would take the record past them is refused before anything is written.
  if (count > kMaxRecordedFiles - uint32_t(g_extractedFiles.size())) {
    Fail(&result, kTooManyFilesText);
    return result;
  }
  // The record grows with the payload, its room taken before anything is
  // written.
  try {
    g_extractedFiles.reserve(g_extractedFiles.size() + count);
  } catch (const std::bad_alloc&) {
    Fail(&result, kNoMemoryText);
    return result;
  }
  // The container is read in place, an entry at a time (it is read-only,
  // and an entry is not aligned: each is copied out whole).
  const unsigned char* cursor = static_cast<const unsigned char*>(container) + PayloadDataOffset(count);
  ProgressFrames frames;
  BeginFrames(&frames);
  // The last entry's folder as joined, and as the folder creation left it.
  char joinedFolder[MAX_PATH] = "";
  char madeFolder[MAX_PATH] = "";
  // Whether that folder was made for it: it then holds only what this run
  // writes, and nothing in it needs keeping.
  bool madeByThisRun = false;

  for (uint32_t i = 0; i < count && result; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    const char* name = PayloadFileName(entry);
    char path[MAX_PATH];
    // A path that does not fit its buffer is refused, never written cut:
    // a cut path puts a file somewhere else.
    // Checked before any folder of the entry is made.
    if (CopyPath(path, targetFolder) != S_OK || AppendPath(path, entry.relativeDir) != S_OK ||
        FolderTextLength(path) + 1 + std::strlen(name) > MAX_PATH - 1) {
      Fail(&result, kPathTooLongText);
      break;
    }
    // Entries come folder by folder: a folder made or found for the entry
    // before is not asked for again (four calls for a folder three deep).
    if (std::strcmp(path, joinedFolder) == 0) {
      CopyPath(path, madeFolder);
    } else {
      CopyPath(joinedFolder, path);
      if (!EnsureDirectoryPath(NULL, path, shared, &madeByThisRun)) {
        Fail(&result, kFolderFailedText);
        break;
      }
      CopyPath(madeFolder, path);
    }
    if (AppendPath(path, "\\") != S_OK || AppendPath(path, name) != S_OK) {
      Fail(&result, kPathTooLongText);
      break;
    }
    FrameFile(&frames, path);

    // The file that is there is kept, not overwritten, until the run
    // stands; one that cannot be kept is never written over. A file of a
    // folder the run made can only be its own, which the rollback deletes.
    // Work data that the user changed goes beside the payload's version
    // first.
    char kept[MAX_PATH] = "";
    char copy[MAX_PATH] = "";
    KeepResult keeping = kKept;
    if (madeByThisRun) {
      if (!RecordFileWrite(path, "")) keeping = kNotRecorded;
    } else {
      if (shared && RunUnderWay()) keeping = KeepUsersChangedFile(path, cursor, entry.size, copy);
      if (keeping == kKept) keeping = KeepPreviousFile(path, kept);
    }
    if (keeping != kKept) {
      result = false;
      if (keeping == kNotRecorded)
        SetErrorText(kJournalFailedText);
      else
        SetErrorText(kCannotKeepText, path);
      break;
    }
    // Recorded also when it is cancelled or cut short, so the rollback
    // finds it; a kept file goes back with the rollback even when the new
    // one cannot be made.
    if (!Record(path, kept, &result)) {
      // Never written unrecorded: the kept file goes back at once.
      if (kept[0]) MoveFileEx1251(kept, path, MOVEFILE_REPLACE_EXISTING);
      break;
    }
    HANDLE out = OpenOutput(path);
    if (out == INVALID_HANDLE_VALUE) {
      // Nothing of ours is there to delete.
      if (!kept[0]) g_extractedFiles.pop_back();
      Fail(&result, kFileFailedText);
      break;
    }
    NoteChangeForTest();
    CopyData(out, cursor, entry.size, uint32_t(progressBase) + i, &frames, &result);
    cursor += entry.size;
    // A close that fails may have lost what the system still held of the
    // file: as bad as a failed write, and never to be reported as success.
    if (!CloseHandle(out) && result) Fail(&result, kWriteFailedText);
    if (!result) break;
    FrameFilesDone(&frames, uint32_t(progressBase) + i + 1);
  }
  // However the call ends, the page shows its last state before the worker
  // goes on (to the next container, or to its end and the rollback).
  FlushFrames(&frames);
  EndFrames(&frames);
  return result;
}
