// ExtractContainer's ordinary work: every file's bytes land exactly, under
// the path that the target folder and the entry make, while label 1025
// names each file, bar 1027 follows the file and bar 1021 the files done,
// and the record lists every file in the order written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/extract.h"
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
  std::vector<uint32_t> filePositions;  // empty: every step 0..1000 once
};

// A file under 1000 bytes jumps to 1000 after its first piece. From 1000
// to 1999 bytes the divisor is 1: the position is the bytes written, sent
// after every piece, up to 1999 for the largest (the bar shows it full).
const SizeCase kSizeCases[] = {
    {0, "\\", "empty.bin", "\\empty.bin", {0, 1000}},
    {1, "\\a\\", "one.bin", "\\a\\one.bin", {0, 1000}},
    {127, "\\a\\b\\", "s127.bin", "\\a\\b\\s127.bin", {0, 1000}},
    {128, "\\", "s128.bin", "\\s128.bin", {0, 1000}},
    {129, "\\a\\", "s129.bin", "\\a\\s129.bin", {0, 1000}},
    {999, "\\a\\b\\", "s999.bin", "\\a\\b\\s999.bin", {0, 1000}},
    {1000, "\\", "s1000.bin", "\\s1000.bin", {0, 128, 256, 384, 512, 640, 768, 896, 1000}},
    {1999, "\\a\\", "s1999.bin", "\\a\\s1999.bin",
     {0, 128, 256, 384, 512, 640, 768, 896, 1024, 1152, 1280, 1408, 1536, 1664, 1792, 1920, 1999}},
    {kMegabytesSize, "\\a\\b\\", "big.bin", "\\a\\b\\big.bin", {}},
};

std::vector<uint32_t> EveryPerMille() {
  std::vector<uint32_t> positions;
  for (uint32_t p = 0; p <= 1000; ++p) positions.push_back(p);
  return positions;
}

TEST_F(ExtractTest, EverySizeLandsExactlyWithItsProgress) {
  ContainerBuilder builder;
  for (size_t i = 0; i < sizeof kSizeCases / sizeof kSizeCases[0]; ++i)
    builder.AddPattern(kSizeCases[i].name, kSizeCases[i].relativeDir, kSizeCases[i].size, uint32_t(i + 1));
  std::vector<unsigned char> container = builder.Build();

  ASSERT_TRUE(RunExtract(container, builder.Count(), scratch)) << g_errorText;
  EXPECT_STREQ(kUntouchedErrorText, g_errorText);

  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_EQ(builder.Count(), files.size()) << "labels sent to 1025";
  std::vector<std::string> paths;
  for (size_t i = 0; i < files.size(); ++i) {
    const SizeCase& c = kSizeCases[i];
    std::string path = scratch + c.pathTail;
    paths.push_back(path);
    SCOPED_TRACE(testing::Message() << "entry " << i << ", " << c.size << " bytes in " << c.relativeDir);
    EXPECT_EQ(path, files[i].label);
    std::vector<uint32_t> expected = c.filePositions.empty() ? EveryPerMille() : c.filePositions;
    EXPECT_EQ(expected, files[i].filePositions) << "bar 1027 got " << Describe(files[i].filePositions);
    EXPECT_EQ(std::vector<uint32_t>{uint32_t(i + 1)}, files[i].runPositions)
        << "bar 1021 got " << Describe(files[i].runPositions);
    EXPECT_TRUE(FileHolds(path, builder.Data(i)));
  }
  EXPECT_TRUE(RecordHolds(paths));

  char shown[MAX_PATH];
  memset(shown, '#', sizeof shown);
  GetDlgItemTextA(dialog.Window(), 1025, shown, sizeof shown);
  EXPECT_EQ(paths.back(), shown) << "label 1025 after the run";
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

// The run's two calls: the second starts bar 1021 at the first container's
// count and appends to the record that the first left.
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
  ASSERT_TRUE(RunExtract(workBytes, work.Count(), workDir, int(program.Count()), true)) << g_errorText;

  const std::vector<std::string> paths = {install + "\\app.exe", install + "\\lib.dll",
                                          install + "\\tools\\tool.exe", workDir + "\\workdir\\serviceinfo",
                                          workDir + "\\workdir\\extra.dat"};
  EXPECT_TRUE(RecordHolds(paths));
  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_EQ(paths.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(paths[i], files[i].label);
    EXPECT_EQ(std::vector<uint32_t>{uint32_t(i + 1)}, files[i].runPositions) << paths[i];
  }
  for (size_t i = 0; i < program.Count(); ++i) EXPECT_TRUE(FileHolds(paths[i], program.Data(i)));
  for (size_t i = 0; i < work.Count(); ++i) EXPECT_TRUE(FileHolds(paths[3 + i], work.Data(i)));
}

}  // namespace
