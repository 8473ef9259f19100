// The installation log on disk, as a run that stands records it: the run's
// files with their sizes and checksums, merged with the earlier log, written
// new and renamed over, in the prefix's real file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "container_builder.h"
#include "integration/installation_log.h"
#include "integration/installation_record.h"
#include "payload/crc32.h"
#include "payload/run_record.h"
#include "scratch_folder.h"
#include "tests/support/machine.h"

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// text, the same as an empty file.
std::string ReadText(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return text;
  char piece[4096];
  size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) text.append(piece, got);
  std::fclose(file);
  return text;
}

// ASSERT_TRUE returns from this helper alone, so the calling test goes on after a failed open.
// Binary mode writes "\n" as one byte.
void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Both the folder flag and the exact, case-sensitive path must match. The result points into
// log.files, so it holds only while that log lives and its files are unchanged.
const LoggedFile* Find(const InstallationLog& log, bool inWorkFolder, const char* path) {
  for (const LoggedFile& file : log.files)
    if (file.inWorkFolder == inWorkFolder && file.relativePath == path) return &file;
  return nullptr;
}

class InstallationLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ScratchFolderPath("installation_log");
    // CreateDirectoryA fails on an existing folder, so leftovers of an interrupted run have to go
    // first.
    RemoveTree(folder_);
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), NULL));
  }
  void TearDown() override { RemoveTree(folder_); }

  std::string LogPath() const { return folder_ + "\\" + kLogFileName; }

  // Builds the log of a v1 or v2 run. Vantorel.exe has 3000 bytes in both, so its size cannot tell
  // the versions apart, only its checksum; the file in docs\ru changes its name, and serviceinfo
  // stays the same. Each call replaces the members below, so programBuilder_ describes the latest
  // version built.
  InstallationLog Version(bool second) {
    ContainerBuilder program;
    program.AddPattern("Vantorel.exe", "\\", 3000, second ? 2 : 1);
    program.AddPattern(second ? "new.txt" : "old.txt", "\\docs\\ru\\", 10, 3);
    ContainerBuilder work;
    work.AddPattern("serviceinfo", "\\workdir\\", 61, 4);
    program_ = program.Build();
    work_ = work.Build();
    programBuilder_ = program;
    std::vector<PreviousValue> previous;
    // The second run finds "v1's own" in the value, the first "OtherApp.Doc"; the differing texts
    // show whose record a merge keeps.
    previous.push_back({true, ".qvp", "", true, REG_SZ, TextValueData(second ? "v1's own" : "OtherApp.Doc")});
    return RunLog(program_.data(), program.Count(), work_.data(), work.Count(), "C:\\Work Folder", previous);
  }

  std::string folder_;
  std::vector<unsigned char> program_, work_;
  ContainerBuilder programBuilder_;
};

TEST_F(InstallationLogFileTest, TheRunsFilesWithTheirSizesAndChecksums) {
  ASSERT_TRUE(RecordRunInLog(folder_.c_str(), Version(false)));
  EXPECT_FALSE(FileExists(folder_ + "\\" + kLogPartialFileName)) << "the new log is renamed, not left beside";
  InstallationLog log;
  bool present = false;
  ASSERT_TRUE(ReadInstallationLogFile(folder_.c_str(), &log, &present)) << ReadText(LogPath());
  EXPECT_TRUE(present);
  EXPECT_EQ("C:\\Work Folder", log.workDir);
  ASSERT_EQ(3u, log.files.size());
  const LoggedFile* program = Find(log, false, "Vantorel.exe");
  ASSERT_TRUE(program);
  EXPECT_EQ(3000u, program->size);
  // Data(0) and Data(1) follow the order of the AddPattern calls: the program, then the text file.
  EXPECT_EQ(Crc32(programBuilder_.Data(0).data(), 3000), program->crc);
  const LoggedFile* doc = Find(log, false, "docs\\ru\\old.txt");
  ASSERT_TRUE(doc);
  EXPECT_EQ(Crc32(programBuilder_.Data(1).data(), 10), doc->crc);
  EXPECT_TRUE(Find(log, true, "workdir\\serviceinfo"));
  // The one path docs\ru\old.txt yields two folders, the parent listed before its child; workdir
  // is the third.
  ASSERT_EQ(3u, log.folders.size());
  EXPECT_EQ("docs", log.folders[0].relativePath);
  EXPECT_EQ("docs\\ru", log.folders[1].relativePath);
  EXPECT_EQ("workdir", log.folders[2].relativePath);
  EXPECT_TRUE(log.folders[2].inWorkFolder);
}

// v2 over v1: both versions' files, the first run's record of what the
// shared value held.
TEST_F(InstallationLogFileTest, ASecondRunMergesWithTheFirst) {
  ASSERT_TRUE(RecordRunInLog(folder_.c_str(), Version(false)));
  ASSERT_TRUE(RecordRunInLog(folder_.c_str(), Version(true)));
  InstallationLog log;
  bool present = false;
  ASSERT_TRUE(ReadInstallationLogFile(folder_.c_str(), &log, &present));
  EXPECT_TRUE(Find(log, false, "docs\\ru\\old.txt")) << "v1's file that v2 no longer has";
  EXPECT_TRUE(Find(log, false, "docs\\ru\\new.txt"));
  const LoggedFile* program = Find(log, false, "Vantorel.exe");
  ASSERT_TRUE(program);
  // The second Version call has replaced programBuilder_, so this expects the later run's bytes.
  EXPECT_EQ(Crc32(programBuilder_.Data(0).data(), 3000), program->crc) << "v2's checksum";
  // Both runs record the same .qvp value, yet one entry remains, with the earlier data.
  ASSERT_EQ(1u, log.previousValues.size());
  EXPECT_EQ(TextValueData("OtherApp.Doc"), log.previousValues[0].data);
}

// A log someone edited names nothing that counts; the run's own replaces it.
TEST_F(InstallationLogFileTest, ADamagedLogIsReplacedNotMerged) {
  WriteText(LogPath(), "Vantorel installation log\t1\nfile\tA\t..\\..\\Windows\\win.ini\t1\t00000000\n");
  InstallationLog damaged;
  bool present = false;
  // False with present set means a log that exists but is refused; a missing one gives false with
  // present cleared.
  EXPECT_FALSE(ReadInstallationLogFile(folder_.c_str(), &damaged, &present));
  EXPECT_TRUE(present);
  ASSERT_TRUE(RecordRunInLog(folder_.c_str(), Version(false)));
  InstallationLog log;
  ASSERT_TRUE(ReadInstallationLogFile(folder_.c_str(), &log, &present));
  // Only the run's own three files; an entry merged from the damaged log would make four.
  EXPECT_EQ(3u, log.files.size());
  EXPECT_EQ(std::string::npos, ReadText(LogPath()).find("win.ini"));
}

// A log that cannot be renamed into place (a folder holds its name) leaves
// nothing half-written: neither the new file nor a changed old one.
TEST_F(InstallationLogFileTest, ALogThatCannotBeRenamedLeavesNoNewFile) {
  // A file cannot be renamed over a folder, so the last step of the write fails.
  ASSERT_TRUE(CreateDirectoryA(LogPath().c_str(), NULL));
  EXPECT_FALSE(RecordRunInLog(folder_.c_str(), Version(false)));
  EXPECT_FALSE(FileExists(folder_ + "\\" + kLogPartialFileName));
  EXPECT_TRUE(FolderExists(LogPath()));
}

TEST_F(InstallationLogFileTest, NoLogIsNotPresent) {
  InstallationLog log;
  // Starts as true so that the check below passes only if the read itself clears it.
  bool present = true;
  EXPECT_FALSE(ReadInstallationLogFile(folder_.c_str(), &log, &present));
  EXPECT_FALSE(present);
}

}  // namespace
