// How ExtractContainer fails: each failure ends the run with its own text,
// keeps in the record exactly the files that exist because of the run, and
// writes nothing after it. A payload that the record could not hold, or a
// path that its buffer could not hold, is refused before anything is
// written under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "payload/extract.h"
#include "resources/resource_ids.h"
#include "shell/state.h"
#include "tests/unit/container_builder.h"
#include "tests/unit/extract_harness.h"

namespace {

// Every file beneath a folder, as paths relative to it; folders are not
// listed, only descended into.
void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>* files) {
  FindData1251 found;
  HANDLE search = FindFirstFile1251((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = WideToText(found.wideName);
    if (name == "." || name == "..") continue;
    if (found.attributes & FILE_ATTRIBUTE_DIRECTORY)
      ListFiles(folder + "\\" + name, prefix + name + "\\", files);
    else
      files->push_back(prefix + name);
  } while (FindNextFile1251(search, &found));
  FindClose(search);
}

std::vector<std::string> FilesBeneath(const std::string& folder) {
  std::vector<std::string> files;
  ListFiles(folder, "", &files);
  return files;
}

// kImmutableFile: a read-only file that the test's CTest fixture put in place
// from the Linux side (extract_readonly.sh), with 700 bytes 'E'.
enum Obstacle { kFileForFolder, kFileForLastFolder, kFolderForFile, kLockedFile, kReadOnlyFile, kImmutableFile };

struct BlockedCase {
  const char* label;
  Obstacle obstacle;
  const char* relativeDir;  // of the blocked entry, named "blocked.bin"
  const char* text;
  bool labelSent;  // IDC_PROGRESS_FILE_PATH names the blocked file (it fails at its opening)
};

const BlockedCase kBlockedCases[] = {
    {"a file stands where a folder of relativeDir goes", kFileForFolder, "\\stand\\sub\\", kFolderFailedText,
     false},
    // The folder step takes an existing name for an existing folder; only
    // the opening finds out.
    {"a file stands where the last folder of relativeDir goes", kFileForLastFolder, "\\stand\\", kFileFailedText,
     true},
    {"a folder at the file's path", kFolderForFile, "\\", kFileFailedText, true},
    // As when the installed program is running from the file: it cannot be
    // renamed aside, so it is not written over, and the text names it.
    {"a file at the path held open without sharing", kLockedFile, "\\", kCannotKeepText, true},
};

// A read-only file is not renamed aside and replaced: the run ends there.
const BlockedCase kReadOnlyCase = {"a read-only file at the file's path", kReadOnlyFile, "\\", kCannotKeepText,
                                   true};
const BlockedCase kImmutableCase = {"an immutable read-only file at the file's path", kImmutableFile, "\\",
                                    kCannotKeepText, true};

// The second of three entries cannot be written: the first stays written
// and recorded, the second is not recorded, the third is never reached. An
// existing file in the way keeps its content.
void ExpectBlockedRun(const BlockedCase& c, const std::string& folder, RecordingDialog& dialog) {
  SCOPED_TRACE(c.label);
  ResetExtractionState();
  dialog.events.clear();
  ASSERT_TRUE(MakeFolder(folder));
  std::string blocked = folder + std::string(c.relativeDir) + "blocked.bin";
  const std::vector<unsigned char> earlier(700, 'E');
  HANDLE lock = INVALID_HANDLE_VALUE;
  switch (c.obstacle) {
    case kFileForFolder:
    case kFileForLastFolder:
      ASSERT_TRUE(WriteBytes(folder + "\\stand", {}));
      break;
    case kFolderForFile:
      ASSERT_TRUE(MakeFolder(blocked));
      break;
    case kLockedFile:
      ASSERT_TRUE(WriteBytes(blocked, earlier));
      lock = CreateFile1251(blocked.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
      ASSERT_NE(INVALID_HANDLE_VALUE, lock);
      break;
    case kReadOnlyFile:
      ASSERT_TRUE(WriteBytes(blocked, earlier));
      ASSERT_TRUE(SetFileAttributes1251(blocked.c_str(), FILE_ATTRIBUTE_READONLY));
      break;
    case kImmutableFile:
      ASSERT_TRUE(FileHolds(blocked, earlier)) << "the fixture's file is not in place";
      ASSERT_TRUE(GetFileAttributes1251(blocked.c_str()) & FILE_ATTRIBUTE_READONLY);
      break;
  }
  ContainerBuilder builder;
  // Two pieces: the page shows the first file (its frame is due after the
  // first piece) before the run reaches the second.
  builder.AddPattern("first.bin", "\\", 2 * kExtractPieceBytes, 51);
  builder.AddPattern("blocked.bin", c.relativeDir, 200, 52);
  builder.AddPattern("third.bin", "\\", 10, 53);
  std::vector<unsigned char> container = builder.Build();

  bool result = RunExtract(container, builder.Count(), folder);
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  EXPECT_FALSE(result);
  if (c.text == kCannotKeepText)
    EXPECT_EQ(std::string(kCannotKeepText) + "\n" + blocked, g_errorText);
  else
    EXPECT_STREQ(c.text, g_errorText);
  std::string first = folder + "\\first.bin";
  EXPECT_TRUE(RecordHolds({first}));
  EXPECT_TRUE(FileHolds(first, builder.Data(0)));
  EXPECT_FALSE(PathExists(folder + "\\third.bin"));
  EXPECT_EQ(std::vector<uint32_t>{1}, PositionsOf(dialog.events, IDC_PROGRESS_FILES_BAR)) << "IDC_PROGRESS_FILES_BAR";

  std::vector<FileEvents> files = GroupByFile(dialog.events);
  ASSERT_EQ(c.labelSent ? 2u : 1u, files.size());
  if (c.labelSent) {
    EXPECT_EQ(blocked, files[1].label);
    EXPECT_TRUE(files[1].filePositions.empty()) << "IDC_PROGRESS_FILE_BAR got " << Describe(files[1].filePositions);
  }
  if (c.obstacle == kLockedFile || c.obstacle == kReadOnlyFile || c.obstacle == kImmutableFile) {
    EXPECT_TRUE(FileHolds(blocked, earlier)) << "the file in the way was cut";
    SetFileAttributes1251(blocked.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(ExtractTest, BlockedEntryEndsRunWithItsText) {
  for (size_t n = 0; n < sizeof kBlockedCases / sizeof kBlockedCases[0]; ++n)
    ExpectBlockedRun(kBlockedCases[n], scratch + "\\b" + std::to_string(n), dialog);
}

// Windows refuses to open a read-only file for writing, administrators
// included. Wine maps the attribute to the Unix write permission, which
// does not bind root; so where the tests run as root, CTest's fixture makes
// the file immutable as well (chattr +i), which binds root too, and names
// its folder in VANTOREL_READONLY_FOLDER. Without either the case cannot be
// shown and is skipped (a file system without the immutable flag).
TEST_F(ExtractTest, ReadOnlyFileAtPathEndsRun) {
  char prepared[MAX_PATH] = "";
  DWORD length = GetEnvironmentVariable1251("VANTOREL_READONLY_FOLDER", prepared, sizeof prepared);
  if (length > 0 && length < sizeof prepared && FileExists(std::string(prepared) + "\\blocked.bin")) {
    ExpectBlockedRun(kImmutableCase, prepared, dialog);
    return;
  }
  std::string probe = scratch + "\\probe.bin";
  ASSERT_TRUE(WriteBytes(probe, {}));
  ASSERT_TRUE(SetFileAttributes1251(probe.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE file = CreateFile1251(probe.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  SetFileAttributes1251(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    GTEST_SKIP() << "this system opens a read-only file for writing (Wine run as root) and no immutable file was prepared";
  }
  ExpectBlockedRun(kReadOnlyCase, scratch + "\\ro", dialog);
}

// An entry count whose files the record could not hold with what it holds
// already: refused before any folder or file is made.
struct CountCase {
  int recordedBefore;  // files of an earlier call of the run
  uint32_t entries;
  bool accepted;
};

const CountCase kCountCases[] = {
    {0, 1000, true}, {0, 1001, false}, {999, 1, true}, {999, 2, false}, {1000, 1, false},
};

TEST_F(ExtractTest, PayloadBeyondRecordIsRefusedBeforeWriting) {
  for (size_t n = 0; n < sizeof kCountCases / sizeof kCountCases[0]; ++n) {
    const CountCase& c = kCountCases[n];
    SCOPED_TRACE(testing::Message() << c.entries << " entries after " << c.recordedBefore << " recorded");
    ResetExtractionState();
    dialog.events.clear();
    std::vector<std::string> paths;
    for (int i = 0; i < c.recordedBefore; ++i) {
      paths.push_back("C:\\earlier\\" + std::to_string(i));
      g_extractedFiles.push_back(RecordedFile{paths.back(), ""});
    }
    std::string folder = scratch + "\\n" + std::to_string(n);
    ContainerBuilder builder;
    for (uint32_t i = 0; i < c.entries; ++i) builder.AddPattern("f" + std::to_string(i), "\\many\\", 0, i);
    std::vector<unsigned char> container = builder.Build();

    bool result = RunExtract(container, builder.Count(), folder, c.recordedBefore);
    if (c.accepted) {
      EXPECT_TRUE(result) << g_errorText;
      for (uint32_t i = 0; i < c.entries; ++i) paths.push_back(folder + "\\many\\f" + std::to_string(i));
      EXPECT_TRUE(RecordHolds(paths));
      EXPECT_EQ(0, SizeOnDisk(paths.back()));
    } else {
      EXPECT_FALSE(result);
      EXPECT_STREQ(kTooManyFilesText, g_errorText);
      EXPECT_TRUE(RecordHolds(paths));
      EXPECT_FALSE(PathExists(folder)) << "a folder was made for a refused payload";
      EXPECT_TRUE(dialog.events.empty()) << dialog.events.size() << " control message(s)";
    }
  }
}

// A count that no container of this size could have: refused on the count
// alone, without reading a directory that is not there.
TEST_F(ExtractTest, ImpossibleCountIsRefusedWithoutReadingDirectory) {
  const std::vector<unsigned char> container = {0xff, 0xff, 0xff, 0xff};
  std::string folder = scratch + "\\huge";
  EXPECT_FALSE(RunExtract(container, 0xffffffffu, folder));
  EXPECT_STREQ(kTooManyFilesText, g_errorText);
  EXPECT_TRUE(RecordHolds({}));
  EXPECT_FALSE(PathExists(folder));
}

// A target folder of exactly this many characters, made of components short
// enough for any file system.
std::string FolderOfLength(const std::string& base, size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    size_t room = length - folder.size();
    size_t part = room - 1;
    // Never leave room for one character only: a lone backslash.
    if (part > 100) part = room - 101 == 1 ? 99 : 100;
    folder += "\\" + std::string(part, 'p');
  }
  return folder;
}

struct LongPathCase {
  const char* label;
  size_t targetChars;
  const char* relativeDir;
  size_t nameChars;
  size_t recorded;  // 2: both entries written; 1: the long one refused; 0: both refused
};

// The full path of the second entry is target + relativeDir + name long.
const LongPathCase kLongPathCases[] = {
    {"full path of 259 characters", 200, "\\", 58, 2},
    {"full path of 260 characters", 200, "\\", 59, 1},
    {"nested, full path of 259 characters", 200, "\\sub\\", 54, 2},
    {"nested, full path of 260 characters", 200, "\\sub\\", 55, 1},
    {"target and relativeDir alone exceed 259", 240, "\\rrrrrrrrrrrrrrrrrrrrrrrrr\\", 1, 1},
    {"target folder alone exceeds 259", 300, "\\", 1, 0},
};

TEST_F(ExtractTest, PathBeyondBufferIsRefusedNeverCut) {
  for (size_t n = 0; n < sizeof kLongPathCases / sizeof kLongPathCases[0]; ++n) {
    const LongPathCase& c = kLongPathCases[n];
    SCOPED_TRACE(c.label);
    ResetExtractionState();
    dialog.events.clear();
    std::string base = scratch + "\\l" + std::to_string(n);
    std::string target = FolderOfLength(base, c.targetChars);
    ASSERT_EQ(c.targetChars, target.size());
    std::string name(c.nameChars, 'n');
    std::string full = target + c.relativeDir + name;
    ContainerBuilder builder;
    builder.AddPattern("f.bin", "\\", 10, 61);
    builder.AddPattern(name, c.relativeDir, 20, 62);
    std::vector<unsigned char> container = builder.Build();

    bool result = RunExtract(container, builder.Count(), target);
    std::vector<std::string> written = {target + "\\f.bin", full};
    written.resize(c.recorded);
    EXPECT_TRUE(RecordHolds(written));
    if (c.recorded == 2) {
      EXPECT_TRUE(result) << g_errorText;
      EXPECT_EQ(259u, full.size());
      EXPECT_TRUE(FileHolds(full, builder.Data(1)));
      continue;
    }
    EXPECT_FALSE(result);
    EXPECT_STREQ(kPathTooLongText, g_errorText);
    EXPECT_GT(full.size(), 259u);
    // What a cut path would have made: the first 259 characters of the join.
    EXPECT_FALSE(PathExists(full.substr(0, 259))) << "written under a cut name";
    if (c.recorded == 1) {
      EXPECT_EQ(std::vector<std::string>{"f.bin"}, FilesBeneath(target)) << "a file besides f.bin was written";
      EXPECT_EQ(std::vector<uint32_t>{1}, PositionsOf(dialog.events, IDC_PROGRESS_FILES_BAR));
      if (std::string(c.relativeDir) == "\\sub\\") {
        EXPECT_FALSE(PathExists(target + "\\sub")) << "a folder was made for a refused entry";
      }
    } else {
      EXPECT_FALSE(PathExists(base)) << "a folder was made for a cut target";
      EXPECT_TRUE(dialog.events.empty());
    }
  }
}

// The record's room for the payload's files cannot be had. There is no
// honest way to make one allocation fail but to leave nothing to allocate:
// every free range of the address space is reserved just for the call, so
// that the C runtime's heap cannot grow, and what that heap still has free
// is taken in blocks of the record's size until it gives none. The worker
// thread is started beforehand and waits, so that its own start needs
// nothing of the exhausted memory.
TEST_F(ExtractTest, NoMemoryForTheRecordWritesNothing) {
  ContainerBuilder builder;
  for (uint32_t i = 0; i < 1000; ++i) builder.AddPattern("f" + std::to_string(i), "\\mem\\", 0, i);
  std::vector<unsigned char> container = builder.Build();
  std::string folder = scratch + "\\mem";
  // Its room given back, as in a fresh process.
  std::vector<RecordedFile>().swap(g_extractedFiles);
  const size_t recordBytes = 1000 * sizeof(RecordedFile);
  HANDLE go = CreateEventA(NULL, TRUE, FALSE, NULL);
  ASSERT_TRUE(go != NULL);
  ExtractRun run;
  run.Start(container, builder.Count(), folder, 0, false, go);
  run.PumpFor(200);

  std::vector<void*> reserved;
  reserved.reserve(65536);  // 2 GB in the smallest reservations: no growth while exhausted
  std::vector<void*> blocks;
  blocks.reserve(65536);
  for (SIZE_T size = SIZE_T(1) << 30; size >= 65536; size /= 2)
    while (reserved.size() < reserved.capacity()) {
      void* range = VirtualAlloc(NULL, size, MEM_RESERVE, PAGE_NOACCESS);
      if (!range) break;
      reserved.push_back(range);
    }
  bool heapFull = false;
  while (!heapFull && blocks.size() < blocks.capacity()) {
    void* block = std::malloc(recordBytes);
    if (block)
      blocks.push_back(block);
    else
      heapFull = true;
  }
  SetEvent(go);
  bool ended = run.PumpUntilDone(30000);
  for (void* block : blocks) std::free(block);
  for (void* range : reserved) VirtualFree(range, 0, MEM_RELEASE);
  CloseHandle(go);

  ASSERT_TRUE(heapFull) << "the heap never ran out; the bench cannot show this failure";
  ASSERT_TRUE(ended);
  EXPECT_FALSE(run.Result());
  EXPECT_STREQ(kNoMemoryText, g_errorText);
  EXPECT_TRUE(RecordHolds({}));
  EXPECT_FALSE(PathExists(folder));
  EXPECT_TRUE(dialog.events.empty()) << dialog.events.size() << " control message(s)";
}

}  // namespace
