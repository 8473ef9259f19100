// ExtractContainer's ordinary work: every file's bytes land exactly, under
// the path that the target folder and the entry make, while the page follows
// at the pace of frames (IDC_PROGRESS_FILE_PATH names the file,
// IDC_PROGRESS_FILE_BAR its progress, IDC_PROGRESS_FILES_BAR the files done),
// and the record lists every file in the order written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "payload/extract.h"
#include "resources/resource_ids.h"
#include "shell/state.h"
#include "tests/unit/container_builder.h"
#include "tests/unit/extract_harness.h"

namespace {

const size_t kMegabytesSize = 3 * 1048576 + 333;  // divisor 3145, last position 1000

struct SizeCase {
  size_t size;
  const char* relativeDir;
  const char* name;
  const char* pathTail;  // what follows the target folder in the full path
};

// A file under 1000 bytes shows 1000 after its first piece. From 1000 to
// 1999 bytes the divisor is 1: the position is the bytes written, up to
// 1001 here (the bar shows it full). A piece (kExtractPieceBytes) is
// written whole; one byte more takes a second.
const SizeCase kSizeCases[] = {
    {0, "\\", "empty.bin", "\\empty.bin"},
    {1, "\\a\\", "one.bin", "\\a\\one.bin"},
    {127, "\\a\\b\\", "s127.bin", "\\a\\b\\s127.bin"},
    {128, "\\", "s128.bin", "\\s128.bin"},
    {999, "\\a\\b\\", "s999.bin", "\\a\\b\\s999.bin"},
    {1000, "\\", "s1000.bin", "\\s1000.bin"},
    {1001, "\\a\\", "s1001.bin", "\\a\\s1001.bin"},
    {kExtractPieceBytes - 1, "\\a\\b\\", "piece-1.bin", "\\a\\b\\piece-1.bin"},
    {kExtractPieceBytes, "\\", "piece.bin", "\\piece.bin"},
    {kExtractPieceBytes + 1, "\\a\\", "piece1.bin", "\\a\\piece1.bin"},
    {128 * 1024, "\\a\\", "s128k.bin", "\\a\\s128k.bin"},
    {kMegabytesSize, "\\a\\b\\", "big.bin", "\\a\\b\\big.bin"},
};

struct ClockCase {
  const char* what;
  uint32_t every;  // UseFrameClock
};

const ClockCase kClockCases[] = {
    {"no frame during the run", 0},
    {"a frame after every piece", 1},
    {"a frame every 7 pieces", 7},
};

// What the page shows: IDC_PROGRESS_FILE_PATH, IDC_PROGRESS_FILE_BAR and
// IDC_PROGRESS_FILES_BAR (a new page: empty, 0, 0).
struct PageState {
  std::string label;
  uint32_t filePosition = 0;
  uint32_t filesDone = 0;
};

bool operator==(const PageState& a, const PageState& b) {
  return a.label == b.label && a.filePosition == b.filePosition && a.filesDone == b.filesDone;
}

std::ostream& operator<<(std::ostream& out, const PageState& state) {
  return out << "{\"" << state.label << "\", IDC_PROGRESS_FILE_BAR at " << state.filePosition
             << ", IDC_PROGRESS_FILES_BAR at " << state.filesDone << "}";
}

// Where the run stands after each piece of the call (index p - 1 for piece
// p): the file being written, its position, the files finished before it.
std::vector<PageState> StatesAfterPieces(const std::string& target) {
  std::vector<PageState> states;
  for (size_t i = 0; i < sizeof kSizeCases / sizeof kSizeCases[0]; ++i) {
    const SizeCase& c = kSizeCases[i];
    uint64_t divisor = c.size / 1000;
    uint64_t written = 0;
    do {  // an empty file gets one empty piece
      written = written + kExtractPieceBytes < c.size ? written + kExtractPieceBytes : c.size;
      PageState state;
      state.label = target + c.pathTail;
      state.filePosition = divisor == 0 ? 1000 : uint32_t(written / divisor);
      state.filesDone = uint32_t(i);
      states.push_back(state);
    } while (written < c.size);
  }
  return states;
}

// The page hears at most one update of each control per frame, each frame
// shows where the run stood at that moment (the newest state, the label of
// the file being written), and after the run the page is exact: the last
// file named, its bar at its end, every file counted. The frames are the
// clock's; whatever the clock, every file's bytes land.
TEST_F(ExtractTest, PageFollowsRunAtFramePaceWhateverTheClock) {
  ContainerBuilder builder;
  for (size_t i = 0; i < sizeof kSizeCases / sizeof kSizeCases[0]; ++i)
    builder.AddPattern(kSizeCases[i].name, kSizeCases[i].relativeDir, kSizeCases[i].size, uint32_t(i + 1));
  std::vector<unsigned char> container = builder.Build();

  for (const ClockCase& clock : kClockCases) {
    SCOPED_TRACE(clock.what);
    std::string target = scratch + "\\" + std::to_string(clock.every);
    ResetExtractionState();
    dialog.events.clear();
    UseFrameClock(clock.every);
    ASSERT_TRUE(RunExtract(container, builder.Count(), target)) << g_errorText;
    EXPECT_STREQ(kUntouchedErrorText, g_errorText);

    std::vector<std::string> paths;
    for (size_t i = 0; i < builder.Count(); ++i) {
      paths.push_back(target + kSizeCases[i].pathTail);
      EXPECT_TRUE(FileHolds(paths.back(), builder.Data(i)));
    }
    EXPECT_TRUE(RecordHolds(paths));

    const std::vector<PageState> states = StatesAfterPieces(target);
    const uint32_t lastReading = uint32_t(states.size()) + 1;
    ASSERT_EQ(lastReading, FrameClockReadings()) << "the clock is read once at the start and once per piece";
    PageState final = states.back();
    final.filesDone = builder.Count();

    // The events in the order they came, a frame at a time: those of one
    // clock reading. The last reading's frame is followed by the call's
    // final one.
    PageState page;
    size_t next = 0;
    while (next < dialog.events.size()) {
      uint32_t reading = dialog.events[next].reading;
      SCOPED_TRACE(testing::Message() << "the frame at clock reading " << reading);
      bool due = clock.every != 0 && reading % clock.every == 0 && reading > 1;
      ASSERT_TRUE(due || reading == lastReading) << "the page heard from a run with no frame due";
      int updates[3] = {0, 0, 0};  // IDC_PROGRESS_FILES_BAR, IDC_PROGRESS_FILE_PATH, IDC_PROGRESS_FILE_BAR
      for (; next < dialog.events.size() && dialog.events[next].reading == reading; ++next) {
        const ControlEvent& event = dialog.events[next];
        if (event.control == IDC_PROGRESS_FILE_PATH) page.label = event.text, ++updates[1];
        if (event.control == IDC_PROGRESS_FILE_BAR) page.filePosition = event.value, ++updates[2];
        if (event.control == IDC_PROGRESS_FILES_BAR) page.filesDone = event.value, ++updates[0];
      }
      int allowed = reading == lastReading && due ? 2 : 1;
      for (int n : updates) EXPECT_LE(n, allowed) << "a control updated more than once in a frame";
      if (reading != lastReading) {
        EXPECT_EQ(states[reading - 2], page);
      }
    }
    EXPECT_EQ(final, page) << "the page after the run";
    if (clock.every == 0) {
      EXPECT_EQ(3u, dialog.events.size()) << "a run with no frame sends its end state alone";
    }

    wchar_t shown[MAX_PATH];
    wmemset(shown, L'#', MAX_PATH);
    GetDlgItemTextW(dialog.Window(), IDC_PROGRESS_FILE_PATH, shown, MAX_PATH);
    EXPECT_EQ(paths.back(), WideToText(shown)) << "IDC_PROGRESS_FILE_PATH after the run";
  }
}

// The worker hands frames over without waiting for the page: with a frame
// due after every piece and the page's thread taking no message, every
// piece is written, and only the last frame (the page must show the end
// before the worker goes on) waits for the page. The frames between come to
// the page as one notice at a time, each showing the newest state.
TEST_F(ExtractTest, WorkerGoesOnWhileThePageTakesNoMessage) {
  ContainerBuilder builder;
  builder.AddPattern("a.bin", "\\", 5 * kExtractPieceBytes, 81);
  builder.AddPattern("b.bin", "\\sub\\", 20 * kExtractPieceBytes + 7, 82);
  builder.AddPattern("c.bin", "\\", 3, 83);
  std::vector<unsigned char> container = builder.Build();
  // 5 + 21 + 1 pieces, and the reading at the call's start.
  const uint32_t kLastReading = 1 + 5 + 21 + 1;
  UseFrameClock(1, false);

  ExtractRun run;
  run.Start(container, builder.Count(), scratch, 0, false);
  DWORD start = GetTickCount();
  while (FrameClockReadings() < kLastReading && !run.Done() && GetTickCount() - start < 30000) Sleep(1);
  EXPECT_EQ(kLastReading, FrameClockReadings()) << "the worker waited for the page before its last piece";
  EXPECT_FALSE(run.Done()) << "the worker ended before the page showed its end";
  EXPECT_TRUE(dialog.events.empty()) << "the page took a message";
  ASSERT_TRUE(run.PumpUntilDone(60000));
  ASSERT_TRUE(run.Result()) << g_errorText;

  // At most one notice was posted (the page answered none while the worker
  // ran), then the end was sent: each control was set at most twice, and
  // the page ends exact.
  const std::vector<std::string> paths = {scratch + "\\a.bin", scratch + "\\sub\\b.bin", scratch + "\\c.bin"};
  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_FALSE(files.empty());
  EXPECT_LE(files.size(), 2u);
  EXPECT_EQ(paths.back(), files.back().label);
  EXPECT_EQ(1000u, PositionsOf(dialog.events, IDC_PROGRESS_FILE_BAR).back());
  EXPECT_EQ(3u, PositionsOf(dialog.events, IDC_PROGRESS_FILES_BAR).back());
  EXPECT_LE(dialog.events.size(), 6u);
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(FileHolds(paths[i], builder.Data(i)));
  EXPECT_TRUE(RecordHolds(paths));
}

// However many separators end the target folder, the file of a root entry
// is joined to it by exactly one backslash.
TEST_F(ExtractTest, TargetFolderEndingInSeparatorsGetsOneBackslash) {
  static const char* const kEndings[] = {"\\", "\\\\", "/"};
  for (size_t i = 0; i < sizeof kEndings / sizeof kEndings[0]; ++i) {
    std::string folder = scratch + "\\t" + std::to_string(i);
    SCOPED_TRACE("target folder " + folder + kEndings[i]);
    ResetExtractionState();
    dialog.events.clear();
    ContainerBuilder builder;
    builder.AddPattern("root.bin", "\\", 300, 7);
    std::vector<unsigned char> container = builder.Build();

    ASSERT_TRUE(RunExtract(container, 1, folder + kEndings[i])) << g_errorText;
    std::string path = folder + "\\root.bin";
    std::vector<FileEvents> files = GroupByFile(dialog.events);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(path, files[0].label);
    EXPECT_TRUE(RecordHolds({path}));
    EXPECT_TRUE(FileHolds(path, builder.Data(0)));
  }
}

// An earlier, longer file at the path is cut to nothing before the new
// bytes go in: no tail of the old content survives.
TEST_F(ExtractTest, ExistingFileIsOverwrittenFromTheStart) {
  std::string path = scratch + "\\old.bin";
  ASSERT_TRUE(WriteBytes(path, std::vector<unsigned char>(5000, 'Z')));
  ContainerBuilder builder;
  builder.AddPattern("old.bin", "\\", 129, 3);
  std::vector<unsigned char> container = builder.Build();

  ASSERT_TRUE(RunExtract(container, 1, scratch)) << g_errorText;
  EXPECT_TRUE(FileHolds(path, builder.Data(0)));
  EXPECT_TRUE(RecordHolds({path}));
}

TEST_F(ExtractTest, EmptyContainerWritesNothingAndSucceeds) {
  const std::vector<unsigned char> container(4, 0);
  std::string target = scratch + "\\never";

  EXPECT_TRUE(RunExtract(container, 0, target));
  EXPECT_STREQ(kUntouchedErrorText, g_errorText);
  EXPECT_TRUE(dialog.events.empty()) << dialog.events.size() << " control message(s)";
  EXPECT_TRUE(RecordHolds({}));
  EXPECT_FALSE(PathExists(target)) << "the target folder was made for no file";
}

// The run's two calls: the second starts IDC_PROGRESS_FILES_BAR at the first
// container's count and appends to the record that the first left.
TEST_F(ExtractTest, SecondCallAppendsToRecordAndProgress) {
  ContainerBuilder program;
  program.AddPattern("app.exe", "\\", 4000, 11);
  program.AddPattern("lib.dll", "\\", 129, 12);
  program.AddPattern("tool.exe", "\\tools\\", 1, 13);
  ContainerBuilder work;
  work.AddPattern("serviceinfo", "\\workdir\\", 602, 14);
  work.AddPattern("extra.dat", "\\workdir\\", 0, 15);
  std::vector<unsigned char> programBytes = program.Build();
  std::vector<unsigned char> workBytes = work.Build();
  std::string install = scratch + "\\install";
  std::string workDir = scratch + "\\work";

  ASSERT_TRUE(RunExtract(programBytes, program.Count(), install, 0, false)) << g_errorText;
  size_t firstCallEvents = dialog.events.size();
  ASSERT_TRUE(RunExtract(workBytes, work.Count(), workDir, int(program.Count()), true)) << g_errorText;

  const std::vector<std::string> paths = {install + "\\app.exe", install + "\\lib.dll",
                                          install + "\\tools\\tool.exe", workDir + "\\workdir\\serviceinfo",
                                          workDir + "\\workdir\\extra.dat"};
  EXPECT_TRUE(RecordHolds(paths));
  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_EQ(paths.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(paths[i], files[i].label);
  // IDC_PROGRESS_FILES_BAR counts on from the first call's count, in order,
  // to the total.
  std::vector<uint32_t> first =
      PositionsOf(std::vector<ControlEvent>(dialog.events.begin(), dialog.events.begin() + firstCallEvents),
                  IDC_PROGRESS_FILES_BAR);
  std::vector<uint32_t> run = PositionsOf(dialog.events, IDC_PROGRESS_FILES_BAR);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(program.Count(), first.back()) << "IDC_PROGRESS_FILES_BAR after the first call: " << Describe(first);
  EXPECT_EQ(program.Count() + work.Count(), run.back())
      << "IDC_PROGRESS_FILES_BAR after the second call: " << Describe(run);
  for (size_t i = 1; i < run.size(); ++i) EXPECT_LT(run[i - 1], run[i]) << "IDC_PROGRESS_FILES_BAR: " << Describe(run);
  for (size_t i = 0; i < program.Count(); ++i) EXPECT_TRUE(FileHolds(paths[i], program.Data(i)));
  for (size_t i = 0; i < work.Count(); ++i) EXPECT_TRUE(FileHolds(paths[3 + i], work.Data(i)));
}

// The payload's Cyrillic names, below a Cyrillic target folder, land under
// the letters meant: looked for by their wide names, not through the
// installer's own conversions.
TEST_F(ExtractTest, CyrillicNamesLandUnderTheLettersMeant) {
  ContainerBuilder builder;
  builder.AddPattern("Руководство.txt", "\\docs\\ru\\", 300, 71);
  builder.AddPattern("Справка.txt", "\\Документация\\", 129, 72);
  builder.AddPattern("Ёлка №1.bin", "\\", 0, 73);
  std::vector<unsigned char> container = builder.Build();
  std::string target = scratch + "\\Программы\\Orvelstane";
  ASSERT_TRUE(RunExtract(container, builder.Count(), target)) << g_errorText;

  const std::wstring wideTarget = TextToWide(target);
  const wchar_t* landed[] = {L"\\docs\\ru\\Руководство.txt", L"\\Документация\\Справка.txt", L"\\Ёлка №1.bin"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(WideToText(landed[i]));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW((wideTarget + landed[i]).c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(builder.Data(i).size(), data.nFileSizeLow);
    EXPECT_TRUE(FileHolds(target + WideToText(landed[i]), builder.Data(i)));
  }
  EXPECT_TRUE(RecordHolds({target + "\\docs\\ru\\Руководство.txt", target + "\\Документация\\Справка.txt",
                           target + "\\Ёлка №1.bin"}));
  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_EQ(3u, files.size());
  EXPECT_EQ(target + "\\Документация\\Справка.txt", files[1].label);
}

}  // namespace
