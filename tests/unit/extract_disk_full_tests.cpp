// A disk that fills up during the extraction. Drive T: is a 1 MB tmpfs
// that extract_tmpfs.sh mounts for these tests (which needs root); without
// it they are skipped.
//
// The output is buffered, so a full disk shows either at a write that
// empties the buffer or only at the close that writes its last part; both
// must end the run as a failed write, with the file kept in the record for
// the rollback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/extract.h"
#include "resources/resource_ids.h"
#include "shell/state.h"
#include "tests/unit/container_builder.h"
#include "tests/unit/extract_harness.h"

namespace {

class ExtractDiskFullTest : public ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    if (HasFatalFailure()) return;
    ULARGE_INTEGER free, total;
    if (!GetDiskFreeSpaceEx1251("T:\\", &free, &total, NULL))
      GTEST_SKIP() << "no drive T: (extract_tmpfs.sh mounts it, and only as root)";
    if (total.QuadPart > 8u * 1024 * 1024)
      GTEST_SKIP() << "drive T: is " << total.QuadPart << " bytes, not the small tmpfs of extract_tmpfs.sh";
    drive = "T:\\full" + std::to_string(GetCurrentProcessId());
    RemoveTree(drive);
    ASSERT_TRUE(MakeFolder(drive)) << drive;
  }
  void TearDown() override {
    if (!drive.empty()) RemoveTree(drive);
    ExtractTest::TearDown();
  }

  std::string drive;  // a folder on T:
};

// Three megabytes onto one: a write fails part way through the file.
TEST_F(ExtractDiskFullTest, WriteFailingMidFileEndsRun) {
  ContainerBuilder builder;
  builder.AddPattern("first.bin", "\\", 1000, 71);
  builder.AddPattern("big.bin", "\\", 3 * 1024 * 1024, 72);
  builder.AddPattern("last.bin", "\\", 10, 73);
  std::vector<unsigned char> container = builder.Build();
  std::string first = drive + "\\first.bin";
  std::string big = drive + "\\big.bin";

  EXPECT_FALSE(RunExtract(container, builder.Count(), drive));
  EXPECT_STREQ(kWriteFailedText, g_errorText);
  EXPECT_TRUE(RecordHolds({first, big}));
  EXPECT_TRUE(FileHolds(first, builder.Data(0)));
  EXPECT_FALSE(PathExists(drive + "\\last.bin"));
  EXPECT_EQ(std::vector<uint32_t>{1}, PositionsOf(dialog.events, IDC_PROGRESS_FILES_BAR)) << "IDC_PROGRESS_FILES_BAR";

  // Whatever reached the disk is the file's own beginning.
  std::vector<unsigned char> kept;
  ASSERT_TRUE(ReadBytes(big, &kept));
  EXPECT_LT(kept.size(), builder.Data(1).size());
  std::vector<unsigned char> beginning(builder.Data(1).begin(), builder.Data(1).begin() + kept.size());
  EXPECT_TRUE(kept == beginning) << "the part of big.bin on disk is not its beginning";
  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_EQ(2u, files.size());
  EXPECT_LT(files[1].filePositions.back(), 1000u) << "IDC_PROGRESS_FILE_BAR went to the end of a file that failed";
}

// The disk is full before the file starts, and the file is small enough to
// stay in the stream's buffer: every write succeeds, only the close fails.
TEST_F(ExtractDiskFullTest, CloseFailingOnFullDiskEndsRun) {
  std::string filler = drive + "\\filler";
  HANDLE file = CreateFile1251(filler.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  std::vector<unsigned char> chunk(4096, 'F');
  DWORD written = 0;
  while (WriteFile(file, chunk.data(), DWORD(chunk.size()), &written, NULL) && written == chunk.size()) {
  }
  CloseHandle(file);
  ULARGE_INTEGER free, total;
  ASSERT_TRUE(GetDiskFreeSpaceEx1251("T:\\", &free, &total, NULL));
  ASSERT_LT(free.QuadPart, 4096u) << "T: did not fill up";

  ContainerBuilder builder;
  builder.AddPattern("small.bin", "\\", 10000, 81);
  builder.AddPattern("next.bin", "\\", 10, 82);
  std::vector<unsigned char> container = builder.Build();
  std::string small = drive + "\\small.bin";

  EXPECT_FALSE(RunExtract(container, builder.Count(), drive));
  EXPECT_STREQ(kWriteFailedText, g_errorText);
  EXPECT_TRUE(RecordHolds({small}));
  EXPECT_TRUE(PathExists(small));
  EXPECT_FALSE(PathExists(drive + "\\next.bin"));
  EXPECT_TRUE(PositionsOf(dialog.events, IDC_PROGRESS_FILES_BAR).empty())
      << "IDC_PROGRESS_FILES_BAR advanced for a file that was not written";
}

}  // namespace
