// The progress page's requests as the extraction sees them: a pause holds
// the copy before its next piece for as long as it lasts; a cancellation
// ends the run before the next piece, with the file reached so far kept in
// the record for the rollback.
//
// The requests are made at exact points of the run: from the frame clock,
// which the worker reads after every piece, so the worker sees them before
// its next piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "payload/extract.h"
#include "resources/resource_ids.h"
#include "shell/state.h"
#include "tests/unit/container_builder.h"
#include "tests/unit/extract_harness.h"

namespace {

// 700 KB: eleven pieces, divisor 716 (so the last position is 716800 / 716
// = 1001); every piece goes to the disk, so one let through during the
// pause would show there.
const size_t kPausedFileSize = 700 * 1024;
// A pause longer than the extraction's one-second sleep, twice over.
const DWORD kPauseHeldMs = 2500;

// The pieces a file of size bytes is written in; an empty file gets one.
uint32_t Pieces(size_t size) { return size == 0 ? 1 : uint32_t((size + kExtractPieceBytes - 1) / kExtractPieceBytes); }

// Where the file's bar stands after piece p: the bytes written over the
// per-mille divisor (size / 1000; 1000 for a file under 1000 bytes).
uint32_t PositionAfter(size_t size, uint32_t p) {
  uint64_t written = std::min<uint64_t>(uint64_t(p) * kExtractPieceBytes, size);
  return size < 1000 ? 1000 : uint32_t(written / (size / 1000));
}

// The bar's positions after the pieces first to the last.
std::vector<uint32_t> PositionsFrom(size_t size, uint32_t first) {
  std::vector<uint32_t> positions;
  for (uint32_t p = first; p <= Pieces(size); ++p) positions.push_back(PositionAfter(size, p));
  return positions;
}

struct PauseCase {
  const char* label;
  size_t size;
  uint32_t pauseAfterPiece;  // 0: requested before the run starts
};

// With a frame after every piece (ExtractTest's clock) the page hears every
// position; the 0 of the file's start only when a pause shows it before the
// first piece (otherwise the first piece's position takes its place).
const PauseCase kPauseCases[] = {
    {"pause requested before the run, 1999 bytes", 1999, 0},
    {"pause requested before the run, 700 KB", kPausedFileSize, 0},
    {"pause requested after piece 5 of 700 KB", kPausedFileSize, 5},
    {"pause requested at the boundary of two pieces", 2 * kExtractPieceBytes, 1},
};

TEST_F(ExtractTest, PauseHoldsEveryByteUntilLifted) {
  for (size_t n = 0; n < sizeof kPauseCases / sizeof kPauseCases[0]; ++n) {
    const PauseCase& c = kPauseCases[n];
    SCOPED_TRACE(c.label);
    ResetExtractionState();
    dialog.events.clear();
    std::string folder = scratch + "\\p" + std::to_string(n);
    std::string path = folder + "\\paused.bin";
    ContainerBuilder builder;
    builder.AddPattern("paused.bin", "\\", c.size, 21);
    std::vector<unsigned char> container = builder.Build();

    if (c.pauseAfterPiece == 0) g_pauseRequested = true;
    // Reading 1 is the call's start; reading 1 + p follows piece p.
    UseFrameClock(1);
    AtFrameClockReading([&](uint32_t reading) {
      if (c.pauseAfterPiece > 0 && reading == 1 + c.pauseAfterPiece) g_pauseRequested = true;
    });
    ExtractRun run;
    run.Start(container, 1, folder, 0, false);
    // Let the run reach the pause (label and the held position at least),
    // then watch it for longer than a sleep.
    const uint32_t held = c.pauseAfterPiece == 0 ? 0 : PositionAfter(c.size, c.pauseAfterPiece);
    ASSERT_TRUE(run.PumpUntil(
        [&] {
          std::vector<uint32_t> positions = PositionsOf(dialog.events, IDC_PROGRESS_FILE_BAR);
          return g_pauseRequested && !positions.empty() && positions.back() == held;
        },
        20000))
        << "the run never showed position " << held;
    run.PumpFor(100);
    size_t eventsAtPause = dialog.events.size();
    int64_t sizeAtPause = SizeOnDisk(path);
    run.PumpFor(kPauseHeldMs);
    EXPECT_FALSE(run.Done()) << "the run ended while paused";
    EXPECT_EQ(sizeAtPause, SizeOnDisk(path)) << "bytes reached the disk while paused";
    EXPECT_EQ(eventsAtPause, dialog.events.size()) << "the controls moved while paused";
    std::vector<FileEvents> files = GroupByFile(dialog.events);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(held, files[0].filePositions.back()) << "IDC_PROGRESS_FILE_BAR went on past the pause";
    EXPECT_EQ(1 + c.pauseAfterPiece, FrameClockReadings()) << "the worker went on past the pause";
    EXPECT_EQ(int64_t(c.pauseAfterPiece) * kExtractPieceBytes, SizeOnDisk(path))
        << "the pieces before the pause are on the disk, none after";

    LiftPause();
    ASSERT_TRUE(run.PumpUntilDone(30000)) << "the run did not go on after the pause";
    EXPECT_TRUE(run.Result()) << g_errorText;
    EXPECT_STREQ(kUntouchedErrorText, g_errorText);
    EXPECT_TRUE(FileHolds(path, builder.Data(0)));
    files = GroupByFile(dialog.events);
    std::vector<uint32_t> expected = PositionsFrom(c.size, 1);
    if (c.pauseAfterPiece == 0) expected.insert(expected.begin(), 0);
    EXPECT_EQ(expected, files[0].filePositions) << "IDC_PROGRESS_FILE_BAR got " << Describe(files[0].filePositions);
    EXPECT_TRUE(RecordHolds({path}));
  }
}

struct CancelCase {
  const char* label;
  int cancelAtFile;  // requested when the file before has shown its end; 0: before the run
};

const CancelCase kCancelCases[] = {
    {"cancel requested before the run", 0},
    {"cancel requested when the second file has shown its end", 2},
};

// Seen before the first piece of a file: that file exists, empty, and is in
// the record; the files before it stay whole; IDC_PROGRESS_FILES_BAR keeps
// their number, and the page shows the file it stopped at.
TEST_F(ExtractTest, CancelBeforeFirstPieceKeepsEmptyFileInRecord) {
  const int kBase = 5;  // as if an earlier container had written five files
  for (const CancelCase& c : kCancelCases) {
    SCOPED_TRACE(c.label);
    ResetExtractionState();
    dialog.events.clear();
    std::string folder = scratch + "\\c" + std::to_string(c.cancelAtFile);
    ContainerBuilder builder;
    builder.AddPattern("a.bin", "\\", 300, 31);
    // Divisor 1: its bar reaches 1000 with its last byte only.
    builder.AddPattern("b.bin", "\\sub\\", 1000, 32);
    builder.AddPattern("c.bin", "\\sub\\", 2000, 33);
    builder.AddPattern("d.bin", "\\", 50, 34);
    std::vector<unsigned char> container = builder.Build();
    const std::vector<std::string> paths = {folder + "\\a.bin", folder + "\\sub\\b.bin", folder + "\\sub\\c.bin",
                                            folder + "\\d.bin"};

    if (c.cancelAtFile == 0) g_cancelRequested = true;
    // After the last piece of the file before.
    uint32_t cancelReading = 1;
    for (int i = 0; i < c.cancelAtFile; ++i) cancelReading += Pieces(builder.Data(i).size());
    UseFrameClock(1);
    AtFrameClockReading([&](uint32_t reading) {
      if (c.cancelAtFile > 0 && reading == cancelReading) g_cancelRequested = true;
    });
    EXPECT_FALSE(RunExtract(container, builder.Count(), folder, kBase));
    EXPECT_STREQ(kCancelledText, g_errorText);

    size_t k = size_t(c.cancelAtFile);
    EXPECT_TRUE(RecordHolds(std::vector<std::string>(paths.begin(), paths.begin() + k + 1)));
    for (size_t i = 0; i < k; ++i) EXPECT_TRUE(FileHolds(paths[i], builder.Data(i)));
    EXPECT_EQ(0, SizeOnDisk(paths[k])) << "the cancelled file exists, empty";
    for (size_t i = k + 1; i < paths.size(); ++i) EXPECT_FALSE(PathExists(paths[i])) << paths[i];

    std::vector<FileEvents> files = GroupByFile(dialog.events);
    ASSERT_EQ(k + 1, files.size());
    EXPECT_EQ(paths[k], files[k].label) << "the page names the file the run stopped at";
    EXPECT_EQ(std::vector<uint32_t>{0}, files[k].filePositions)
        << "IDC_PROGRESS_FILE_BAR got " << Describe(files[k].filePositions);
    std::vector<uint32_t> done = PositionsOf(dialog.events, IDC_PROGRESS_FILES_BAR);
    if (k == 0) {
      EXPECT_TRUE(done.empty()) << "IDC_PROGRESS_FILES_BAR got " << Describe(done);
    } else {
      ASSERT_FALSE(done.empty());
      EXPECT_EQ(uint32_t(kBase + k), done.back()) << "IDC_PROGRESS_FILES_BAR got " << Describe(done);
    }
  }
}

// What the page does on "Yes": pause on while it asks, cancel on, pause
// off. The run stops before its next piece, and the file holds exactly the
// pieces written before the pause.
TEST_F(ExtractTest, CancelDuringPauseKeepsPartFileInRecord) {
  ContainerBuilder builder;
  builder.AddPattern("big.bin", "\\", kPausedFileSize, 41);
  builder.AddPattern("next.bin", "\\", 10, 42);
  std::vector<unsigned char> container = builder.Build();
  std::string path = scratch + "\\big.bin";

  const uint32_t kPausePiece = 4;
  AtFrameClockReading([&](uint32_t reading) {
    if (reading == 1 + kPausePiece) g_pauseRequested = true;
  });
  ExtractRun run;
  run.Start(container, builder.Count(), scratch, 0, false);
  ASSERT_TRUE(run.PumpUntil([] { return bool(g_pauseRequested); }, 20000)) << "the run never reached the pause";
  run.PumpFor(1500);
  EXPECT_FALSE(run.Done());
  g_cancelRequested = true;
  LiftPause();
  ASSERT_TRUE(run.PumpUntilDone(30000));

  EXPECT_FALSE(run.Result());
  EXPECT_STREQ(kCancelledText, g_errorText);
  EXPECT_TRUE(RecordHolds({path}));
  std::vector<unsigned char> written(builder.Data(0).begin(),
                                     builder.Data(0).begin() + kPausePiece * kExtractPieceBytes);
  EXPECT_TRUE(FileHolds(path, written));
  EXPECT_FALSE(PathExists(scratch + "\\next.bin"));
  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(PositionAfter(kPausedFileSize, kPausePiece), files[0].filePositions.back());
  EXPECT_TRUE(files[0].runPositions.empty());
}

}  // namespace
