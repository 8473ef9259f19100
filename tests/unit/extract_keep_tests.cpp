// The files a run replaces: renamed aside before they are written over,
// put back by the rollback of a failed or cancelled run, deleted once a run
// stands. Judged by what is left in the folder, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "payload/crc32.h"
#include "payload/extract.h"
#include "payload/previous_files.h"
#include "resources/resource_ids.h"
#include "shell/state.h"
#include "tests/unit/container_builder.h"
#include "tests/support/wide_text.h"
#include "tests/unit/extract_harness.h"

namespace {

typedef std::vector<unsigned char> Bytes;
// Relative path -> content; a file not named must not exist.
typedef std::map<std::string, Bytes> Folder;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

::testing::AssertionResult FolderHolds(const std::string& folder, const Folder& expected) {
  for (const std::string& file : ListFilesBeneath(folder))
    if (!expected.count("\\" + file))
      return ::testing::AssertionFailure() << file << " is there and should not be";
  for (const auto& entry : expected) {
    ::testing::AssertionResult holds = FileHolds(folder + entry.first, entry.second);
    if (!holds) return holds << " (" << entry.first << ")";
  }
  return ::testing::AssertionSuccess();
}

void Plant(const std::string& folder, const Folder& files) {
  for (const auto& entry : files) {
    std::string path = folder + entry.first;
    MakeFolder(path.substr(0, path.rfind('\\')));
    ASSERT_TRUE(WriteBytes(path, entry.second)) << path;
  }
}

// What a folder holds before the run: two files the payload replaces, one
// the payload does not have, and a file whose kept name a run ended by
// force has taken already.
const Folder kBefore = {
    {"\\old.bin", Text("old one")},
    {"\\sub\\old2.bin", Text("old two")},
    {"\\mine.txt", Text("not the payload's")},
    {"\\left.bin", Text("half written by a run ended by force")},
    {"\\left.bin.vantorel-old", Text("kept by the run ended by force")},
};

struct TestPayload {
  ContainerBuilder builder;
  Bytes container;
  TestPayload() {
    builder.AddPattern("old.bin", "\\", 300, 61);
    builder.AddPattern("new.bin", "\\", 200, 62);
    builder.AddPattern("old2.bin", "\\sub\\", 129, 63);
    builder.AddPattern("left.bin", "\\", 3 * kExtractPieceBytes + 5, 64);
    container = builder.Build();
  }
  // The folder after a complete run, kept files still beside.
  Folder Written() const {
    Folder after = kBefore;
    after["\\old.bin"] = builder.Data(0);
    after["\\new.bin"] = builder.Data(1);
    after["\\sub\\old2.bin"] = builder.Data(2);
    after["\\left.bin"] = builder.Data(3);
    after["\\old.bin.vantorel-old"] = kBefore.at("\\old.bin");
    after["\\sub\\old2.bin.vantorel-old"] = kBefore.at("\\sub\\old2.bin");
    after["\\left.bin.vantorel-old1"] = kBefore.at("\\left.bin");
    return after;
  }
};

// Every test starts from kBefore in its scratch folder.
class KeepTest : public ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    Plant(scratch, kBefore);
  }
  // The payload written whole over kBefore.
  void RunWhole() { ASSERT_TRUE(RunExtract(payload.container, payload.builder.Count(), scratch)) << g_errorText; }
  TestPayload payload;
};

TEST_F(KeepTest, ReplacedFilesAreKeptAsidePairedWithTheirRecord) {
  RunWhole();
  EXPECT_TRUE(FolderHolds(scratch, payload.Written()));
  EXPECT_TRUE(RecordHolds({scratch + "\\old.bin", scratch + "\\new.bin", scratch + "\\sub\\old2.bin",
                           scratch + "\\left.bin"}));
  EXPECT_EQ(scratch + "\\old.bin.vantorel-old", g_extractedFiles[0].kept);
  EXPECT_EQ("", g_extractedFiles[1].kept) << "new.bin had nothing to keep";
  EXPECT_EQ(scratch + "\\sub\\old2.bin.vantorel-old", g_extractedFiles[2].kept);
  EXPECT_EQ(scratch + "\\left.bin.vantorel-old1", g_extractedFiles[3].kept) << "the name taken by the earlier run";
}

TEST_F(KeepTest, RollbackLeavesEveryFileAsBeforeTheRun) {
  RunWhole();
  char unrestored[100] = "#";
  EXPECT_TRUE(RollBackFiles(unrestored, sizeof unrestored));
  EXPECT_STREQ("", unrestored);
  EXPECT_TRUE(FolderHolds(scratch, kBefore));
}

// Kept copies that runs ended by force left without a record are settled
// before a run: the copy of each file, the file as the installation had it
// before those runs, goes back in its place. Names that only look like kept
// names, and kept names of files the payload does not have, are not this
// run's and stay. The run then keeps and drops only its own: none is left.
TEST_F(KeepTest, KeptCopiesOfRunsEndedByForceAreSettledBeforeTheRunAndNoneStays) {
  const Folder lookalikes = {
      {"\\mine.txt.vantorel-old", Text("kept of a file the payload lacks")},
      {"\\old.bin.vantorel-old12", Text("two digits")},
      {"\\old.bin.vantorel-oldx", Text("not a digit")},
      {"\\sub\\old.bin.vantorel-old", Text("another folder's")},
  };
  Plant(scratch, lookalikes);
  Plant(scratch, {{"\\new.bin.vantorel-old5", Text("renamed aside by a run ended before it wrote new.bin")}});
  SettleKeptFiles(payload.container.data(), payload.builder.Count(), scratch.c_str());
  Folder settled = kBefore;
  for (const auto& file : lookalikes) settled[file.first] = file.second;
  settled["\\left.bin"] = kBefore.at("\\left.bin.vantorel-old");
  settled.erase("\\left.bin.vantorel-old");
  settled["\\new.bin"] = Text("renamed aside by a run ended before it wrote new.bin");
  EXPECT_TRUE(FolderHolds(scratch, settled));

  RunWhole();
  DropKeptFiles();
  Folder after = lookalikes;
  after["\\mine.txt"] = kBefore.at("\\mine.txt");
  const char* const written[] = {"\\old.bin", "\\new.bin", "\\sub\\old2.bin", "\\left.bin"};
  for (int i = 0; i < 4; ++i) after[written[i]] = payload.builder.Data(i);
  EXPECT_TRUE(FolderHolds(scratch, after));
}

void SetWriteTime(const std::string& path, int minutesAgo) {
  HANDLE file = CreateFileW(TextToWide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time = {{now.dwLowDateTime, now.dwHighDateTime}};
  time.QuadPart -= ULONGLONG(minutesAgo) * 60 * 10000000;
  FILETIME then = {time.LowPart, time.HighPart};
  SetFileTime(file, NULL, NULL, &then);
  CloseHandle(file);
}

// Ten Repairs ended by force, each after it had renamed full.bin aside
// (every kept name taken, the oldest the file as it was installed): the
// next run is not blocked, its rollback gives the installation as it was,
// and once it stands no kept file is left.
TEST_F(ExtractTest, AnyNumberOfKeptCopiesNeverBlocksARun) {
  Folder before = {{"\\first.bin", Text("first")}, {"\\full.bin", Text("half written by the tenth run")}};
  before["\\full.bin.vantorel-old"] = Text("as installed");
  for (char digit = '1'; digit <= '9'; ++digit)
    before[std::string("\\full.bin.vantorel-old") + digit] = Text(std::string("written by run ") + digit);
  Plant(scratch, before);
  SetWriteTime(scratch + "\\full.bin.vantorel-old", 100);
  for (char digit = '1'; digit <= '9'; ++digit)
    SetWriteTime(scratch + "\\full.bin.vantorel-old" + digit, 90 - 10 * (digit - '0'));
  ContainerBuilder builder;
  builder.AddPattern("first.bin", "\\", 10, 71);
  builder.AddPattern("full.bin", "\\", 10, 72);
  Bytes container = builder.Build();
  SettleKeptFiles(container.data(), builder.Count(), scratch.c_str());
  const Folder asInstalled = {{"\\first.bin", Text("first")}, {"\\full.bin", Text("as installed")}};
  EXPECT_TRUE(FolderHolds(scratch, asInstalled));

  ASSERT_TRUE(RunExtract(container, builder.Count(), scratch)) << g_errorText;
  char unrestored[100];
  EXPECT_TRUE(RollBackFiles(unrestored, sizeof unrestored));
  EXPECT_TRUE(FolderHolds(scratch, asInstalled));
  ResetExtractionState();
  ASSERT_TRUE(RunExtract(container, builder.Count(), scratch)) << g_errorText;
  DropKeptFiles();
  EXPECT_TRUE(FolderHolds(scratch, {{"\\first.bin", builder.Data(0)}, {"\\full.bin", builder.Data(1)}}));
}

// With the installation's log, the checksum it recorded tells which copy is
// the installation's file, whatever the times say.
TEST_F(ExtractTest, TheLogTellsWhichCopyIsTheInstalledFile) {
  ContainerBuilder builder;
  builder.AddPattern("full.bin", "\\", 10, 72);
  Bytes container = builder.Build();
  const std::string installed = "as installed";
  InstallationLog log;
  log.workDir = scratch + "\\Work";
  log.files.push_back(LoggedFile{false, "full.bin", installed.size(), Crc32(installed.data(), installed.size())});
  KnowInstalledFiles(log, scratch.c_str(), (scratch + "\\Work").c_str());
  const struct {
    const char* what;
    Folder before;
  } cases[] = {
      {"the file is the installed one: the copies are a run's that stood",
       {{"\\full.bin", Text(installed)}, {"\\full.bin.vantorel-old", Text("older")}, {"\\full.bin.vantorel-old1", Text("newer")}}},
      {"a newer copy is the installed one",
       {{"\\full.bin", Text("half")}, {"\\full.bin.vantorel-old", Text("older")}, {"\\full.bin.vantorel-old1", Text(installed)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Plant(scratch, c.before);
    SetWriteTime(scratch + "\\full.bin.vantorel-old", 60);
    SettleKeptFiles(container.data(), builder.Count(), scratch.c_str());
    EXPECT_TRUE(FolderHolds(scratch, {{"\\full.bin", Text(installed)}}));
  }
  KnowInstalledFiles(InstallationLog(), "", "");
}

// A work file that differs from both the payload's version and what the log
// says was installed is the user's: it goes beside under its user copy name
// (a number when that is taken), and UserCopies names it. One that is either
// of the two is simply written over.
TEST_F(ExtractTest, AWorkFileTheUserChangedGoesBesideUnderItsUserCopyName) {
  std::string work = scratch + "\\Work";
  std::string path = work + "\\workdir\\serviceinfo";
  const std::string payloadText = "serviceinfo = updates.example\r\n";
  const std::string installedText = "serviceinfo = older.example\r\n";
  InstallationLog log;
  log.workDir = work;
  log.files.push_back(
      LoggedFile{true, "workdir\\serviceinfo", installedText.size(), Crc32(installedText.data(), installedText.size())});
  KnowInstalledFiles(log, (scratch + "\\App").c_str(), work.c_str());
  ASSERT_TRUE(MakeFolder(work));
  Bytes payloadBytes = Text(payloadText);
  const struct {
    const char* what;
    std::string content;
    const char* copy;  // "" for none
  } cases[] = {
      {"the payload's version", payloadText, ""},
      {"the version the installation wrote", installedText, ""},
      {"the user's", "serviceinfo = mine.example\r\n", ".user-copy"},
      {"the user's again, the first copy kept", "serviceinfo = mine too\r\n", ".user-copy2"},
  };
  std::string copies;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Plant(work, {{"\\workdir\\serviceinfo", Text(c.content)}});
    char copy[MAX_PATH] = "#";
    EXPECT_EQ(kKept, KeepUsersChangedFile(path.c_str(), payloadBytes.data(), payloadBytes.size(), copy));
    if (!c.copy[0]) {
      EXPECT_STREQ("", copy);
      EXPECT_TRUE(FileHolds(path, Text(c.content)));
      continue;
    }
    EXPECT_EQ(path + c.copy, copy);
    EXPECT_TRUE(FileHolds(copy, Text(c.content)));
    EXPECT_FALSE(PathExists(path));
    copies += (copies.empty() ? "" : "\n") + path + c.copy;
  }
  EXPECT_EQ(copies, UserCopies());
  KnowInstalledFiles(InstallationLog(), "", "");
}

// A folder that the run makes held nothing before it, so nothing in it is
// kept; a path the payload names twice there is written twice, and the
// rollback still leaves nothing of it.
TEST_F(ExtractTest, FolderMadeByTheRunKeepsNothingAndRollsBackToNothing) {
  ContainerBuilder builder;
  builder.AddPattern("twice.bin", "\\made\\", 300, 81);
  builder.AddPattern("other.bin", "\\made\\", 20, 82);
  builder.AddPattern("twice.bin", "\\made\\", 200, 83);
  Bytes container = builder.Build();
  ASSERT_TRUE(RunExtract(container, builder.Count(), scratch)) << g_errorText;
  ASSERT_EQ(3u, g_extractedFiles.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ("", g_extractedFiles[i].kept) << i;
  EXPECT_TRUE(FolderHolds(scratch, {{"\\made\\twice.bin", builder.Data(2)}, {"\\made\\other.bin", builder.Data(1)}}));
  char unrestored[100];
  EXPECT_TRUE(RollBackFiles(unrestored, sizeof unrestored));
  EXPECT_TRUE(FolderHolds(scratch, {}));
}

// Cancelled in the middle of the last file: the three before it were
// written completely (two of them replacing files), the last one, which
// replaces a file too, in part; all of them go back.
TEST_F(KeepTest, CancelledRunPutsBackThePartFileAndThoseBefore) {
  // After the second of the last file's four pieces: the clock is read on
  // the worker after every piece, and the record takes a file before its
  // first.
  int piecesOfLast = 0;
  AtFrameClockReading([&](uint32_t) {
    if (g_extractedFiles.size() == 4 && ++piecesOfLast == 2) g_cancelRequested = true;
  });
  EXPECT_FALSE(RunExtract(payload.container, payload.builder.Count(), scratch));
  EXPECT_STREQ(kCancelledText, g_errorText);
  ASSERT_EQ(4u, g_extractedFiles.size());
  EXPECT_EQ(int64_t(2) * kExtractPieceBytes, SizeOnDisk(scratch + "\\left.bin"))
      << "the last file was cut where the run was cancelled";
  char unrestored[100];
  EXPECT_TRUE(RollBackFiles(unrestored, sizeof unrestored));
  EXPECT_TRUE(FolderHolds(scratch, kBefore));
}

// The new file is held open without sharing when the rollback comes (as a
// program started from it would): its kept file cannot go back, and the
// rollback says which, restores the others and loses nothing.
TEST_F(KeepTest, RollbackNamesAFileItCannotPutBack) {
  RunWhole();
  std::string held = scratch + "\\old.bin";
  HANDLE lock = CreateFile1251(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, lock);
  char unrestored[1000];
  bool restored = RollBackFiles(unrestored, sizeof unrestored);
  CloseHandle(lock);
  EXPECT_FALSE(restored);
  EXPECT_EQ(held, unrestored);
  Folder expected = kBefore;
  expected["\\old.bin"] = payload.builder.Data(0);
  expected["\\old.bin.vantorel-old"] = kBefore.at("\\old.bin");
  EXPECT_TRUE(FolderHolds(scratch, expected));
}

// Every kept name of a file taken: the file cannot be kept, so it is not
// written over; the run ends with a text that names it.
TEST_F(ExtractTest, FileWithoutAFreeKeptNameEndsTheRunUntouched) {
  Folder before = {{"\\first.bin", Text("first")}, {"\\full.bin", Text("full")}};
  before["\\full.bin.vantorel-old"] = Text("taken");
  for (char digit = '1'; digit <= '9'; ++digit) before[std::string("\\full.bin.vantorel-old") + digit] = Text("taken");
  Plant(scratch, before);
  ContainerBuilder builder;
  builder.AddPattern("first.bin", "\\", 10, 71);
  builder.AddPattern("full.bin", "\\", 10, 72);
  Bytes container = builder.Build();
  EXPECT_FALSE(RunExtract(container, builder.Count(), scratch));
  EXPECT_EQ(std::string(kCannotKeepText) + "\n" + scratch + "\\full.bin", g_errorText);
  EXPECT_TRUE(RecordHolds({scratch + "\\first.bin"}));
  char unrestored[100];
  EXPECT_TRUE(RollBackFiles(unrestored, sizeof unrestored));
  EXPECT_TRUE(FolderHolds(scratch, before));
}

// A kept file in use when the run stands cannot be deleted at once; it is
// left to the next restart, which the system records in the value
// PendingFileRenameOperations. (Wine records it too, but never carries it
// out, so the deletion itself cannot be seen here.)
TEST_F(KeepTest, KeptFileInUseIsDeletedAtTheNextRestart) {
  const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
  RunWhole();
  std::string kept = scratch + "\\old.bin.vantorel-old";
  HANDLE lock = CreateFile1251(kept.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, lock);
  DropKeptFiles();
  CloseHandle(lock);
  EXPECT_TRUE(PathExists(kept));
  EXPECT_FALSE(PathExists(scratch + "\\sub\\old2.bin.vantorel-old")) << "a kept file not in use stays";

  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx1251(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key));
  std::vector<wchar_t> value(64 * 1024);
  DWORD bytes = DWORD(value.size() * sizeof(wchar_t)), type = 0;
  LONG read = RegQueryValueExW(key, L"PendingFileRenameOperations", NULL, &type, (BYTE*)value.data(), &bytes);
  ASSERT_EQ(ERROR_SUCCESS, read);
  // Pairs of texts: the file, then its new name, empty for a deletion.
  std::vector<std::wstring> texts;
  for (size_t i = 0; i < bytes / sizeof(wchar_t) && value[i];) {
    std::wstring text(&value[i]);
    texts.push_back(text);
    i += text.size() + 1;
    if (i < bytes / sizeof(wchar_t) && !value[i]) texts.push_back(L""), ++i;
  }
  std::wstring expected = L"\\??\\" + TextToWide(kept);
  bool found = false;
  std::wstring others;  // the value without this test's deletion
  for (size_t i = 0; i + 1 < texts.size(); i += 2) {
    if (_wcsicmp(texts[i].c_str(), expected.c_str()) == 0 && texts[i + 1].empty()) {
      found = true;
      continue;
    }
    others += texts[i] + L'\0' + texts[i + 1] + L'\0';
  }
  EXPECT_TRUE(found) << "no deletion of the kept file is waiting for the restart";
  // The prefix is shared: other programs' entries stay, this one goes.
  if (others.empty())
    RegDeleteValueW(key, L"PendingFileRenameOperations");
  else
    RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, (const BYTE*)others.c_str(),
                   DWORD((others.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace
