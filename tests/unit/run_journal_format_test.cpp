// The run journal's text: what a run writes reads back as the same records,
// a record cut off while it was written is not read, and any other damage,
// or a path that could leave its folder, makes the whole journal unreadable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "payload/run_journal_format.h"

namespace {

// Starting from an all-zero record keeps the fields a kind does not use at zero. The copies are
// unchecked, so paths given here must fit the record's arrays. Registry, link and commit records
// pass 0 as the root.
JournalRecord Below(JournalRecordKind kind, char root, const char* path, const char* other = "") {
  JournalRecord record = {};
  record.kind = kind;
  record.root = root;
  std::strcpy(record.path, path);
  std::strcpy(record.other, other);
  return record;
}

// The data travels as a std::string because it may hold zero bytes; its size, not a terminator,
// sets dataBytes. For a value that was absent, pass type 0 and no data, since the parser refuses
// an absent value that carries data.
JournalRecord Value(RegistryRoot root, const char* key, const char* name, bool had, unsigned long type,
                    const std::string& data) {
  JournalRecord record = {};
  record.kind = kRecordValue;
  record.registryRoot = root;
  std::strcpy(record.path, key);
  std::strcpy(record.other, name);
  record.hadValue = had;
  record.valueType = type;
  record.dataBytes = data.size();
  std::memcpy(record.data, data.data(), data.size());
  return record;
}

JournalRecord Key(JournalRecordKind kind, RegistryRoot root, const char* key) {
  JournalRecord record = Below(kind, 0, key);
  record.registryRoot = root;
  return record;
}

// Link paths are absolute, unlike those of file and folder records, so there is no root to give.
// An empty kept name is allowed.
JournalRecord Link(const char* path, const char* kept) {
  JournalRecord record = Below(kRecordLink, 0, path, kept);
  return record;
}

// The result includes the closing line feed, so the tests can join results into a journal as they
// are; ParseJournalRecord wants the line without it.
std::string Formatted(const JournalRecord& record) {
  char text[kJournalLineBytes];
  EXPECT_TRUE(FormatJournalRecord(record, text, sizeof text));
  return text;
}

// Only fields that the record's kind carries are compared, so a field that does not survive the
// text by design causes no failure.
void ExpectSame(const JournalRecord& expected, const JournalRecord& seen, const std::string& label) {
  EXPECT_EQ(expected.kind, seen.kind) << label;
  EXPECT_STREQ(expected.path, seen.path) << label;
  EXPECT_STREQ(expected.other, seen.other) << label;
  if (expected.kind == kRecordValue) {
    EXPECT_EQ(expected.registryRoot, seen.registryRoot) << label;
    EXPECT_EQ(expected.hadValue, seen.hadValue) << label;
    EXPECT_EQ(expected.valueType, seen.valueType) << label;
    // Fatal, because the memcmp below reads as many bytes as seen claims. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(expected.dataBytes, seen.dataBytes) << label;
    EXPECT_EQ(0, std::memcmp(expected.data, seen.data, seen.dataBytes)) << label;
  } else if (expected.kind == kRecordNewKey || expected.kind == kRecordKeyValues) {
    EXPECT_EQ(expected.registryRoot, seen.registryRoot) << label;
  } else if (expected.kind != kRecordLink && expected.kind != kRecordCommit) {
    EXPECT_EQ(expected.root, seen.root) << label;
  }
}

TEST(RunJournalFormat, EveryRecordReadsBackAsItWasWritten) {
  // The explicit length of 7 matters: without it the string would end at the zero byte after four
  // characters, and the test would no longer cover data with zeros in it.
  const std::string withZeros("C:\\X\0\xff\x01", 7);
  const JournalRecord records[] = {
      Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old"),
      Below(kRecordFile, 'A', "docs\\ru\\\xd0\xf3\xea\xee\xe2\xee\xe4\xf1\xf2\xe2\xee.txt"),
      Below(kRecordFile, 'W', "workdir\\serviceinfo", "workdir\\serviceinfo.vantorel-old9"),
      Below(kRecordKeep, 'W', "workdir\\serviceinfo", "workdir\\serviceinfo.user-copy"),
      Below(kRecordKeep, 'W', "workdir\\serviceinfo", "workdir\\serviceinfo.user-copy99"),
      Below(kRecordFolder, 'A', "clientslibs\\plugins"),
      Below(kRecordDelete, 'W', "workdir\\serviceinfo"),
      Value(kRootMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel", "InstallLocation", true,
            1, "C:\\Apps\\Vantorel"),
      Value(kRootClasses, ".qvp", "", true, 1, withZeros),
      Value(kRootClasses, "qvl\\shell\\open\\command", "", false, 0, ""),
      Value(kRootMachine, "Software\\Orvelstane\\Vantorel", "Count", true, 4, std::string("\x01\0\0\0", 4)),
      Key(kRecordNewKey, kRootClasses, "Applications\\Vantorel.exe\\shell"),
      Key(kRecordKeyValues, kRootMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel"),
      Link("C:\\Users\\Public\\Desktop\\Vantorel.lnk", "C:\\Users\\Public\\Desktop\\Vantorel.lnk.vantorel-old"),
      Link("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Orvelstane\\Vantorel.lnk", ""),
      Below(kRecordCommit, 0, ""),
  };
  for (const JournalRecord& record : records) {
    std::string line = Formatted(record);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ('\n', line.back()) << line;
    JournalRecord back;
    // The length passed leaves out the line feed. The second parse below reuses the same record,
    // so whatever the first one left in it must not show through.
    ASSERT_TRUE(ParseJournalRecord(line.data(), line.size() - 1, &back)) << line;
    ExpectSame(record, back, line);
    // Written on Windows and read back with a CR before the LF, the same.
    std::string crlf = line.substr(0, line.size() - 1) + "\r";
    ASSERT_TRUE(ParseJournalRecord(crlf.data(), crlf.size(), &back)) << line;
    ExpectSame(record, back, line);
  }
}

// The lines differ from acceptable ones in one respect or a few, to pin each rule down. For kept
// names, .vantorel-old alone or with 9 is accepted elsewhere in these tests while 0 and 10 are
// refused; .user-copy alone or with 99 is accepted while 1 and 100 are refused. A file record may
// leave the kept name empty, a keep record may not.
TEST(RunJournalFormat, ARecordThatCouldLeaveItsFolderOrIsDamagedIsRefused) {
  const char* const lines[] = {
      "",
      "commit\tnow",
      "commits",
      "file\tA\tVantorel.exe",                          // a field missing
      "file\tA\tVantorel.exe\t\textra",                 // one too many
      "file\tB\tVantorel.exe\t",                        // no such root
      "file\tAW\tVantorel.exe\t",
      "file\tA\t..\\Vantorel.exe\t",
      "file\tA\tdocs\\..\\..\\Vantorel.exe\t",
      "file\tA\t.\\Vantorel.exe\t",
      "file\tA\tC:\\Windows\\win.ini\t",
      "file\tA\tC:win.ini\t",
      "file\tA\t\\Windows\\win.ini\t",
      "file\tA\t\\\\server\\share\\x\t",
      "file\tA\tdocs\\\\guide.txt\t",
      "file\tA\tdocs\\\t",
      "file\tA\tdocs/guide.txt\t",
      "file\tA\tCON\t",
      "file\tA\tdocs.\\guide.txt\t",
      "file\tA\tdocs \\guide.txt\t",
      "file\tA\tdo\x01cs\t",
      "file\tA\t\t",
      // A kept name is the file's own name and the suffix, nothing else.
      "file\tA\tVantorel.exe\tUninstall.exe",
      "file\tA\tVantorel.exe\tVantorel.exe.vantorel-old10",
      "file\tA\tVantorel.exe\tVantorel.exe.vantorel-old0",
      "file\tA\tVantorel.exe\tdocs\\Vantorel.exe.vantorel-old",
      "keep\tW\tworkdir\\serviceinfo\t",
      "keep\tW\tworkdir\\serviceinfo\tworkdir\\serviceinfo.user-copy1",
      "keep\tW\tworkdir\\serviceinfo\tworkdir\\serviceinfo.user-copy100",
      "keep\tW\tworkdir\\serviceinfo\tworkdir\\other",
      "folder\tA\tdocs\textra",
      "folder\tA\t..",
      "delete\tW\t..\\..\\boot.ini",
      "value\tHKCU\tSoftware\\X\tname\t1\t41",
      "value\tHKLM\t\\Software\\X\tname\t1\t41",
      "value\tHKLM\t\tname\t1\t41",
      "value\tHKLM\tSoftware\\X\tname\t1\t4",     // odd digits
      "value\tHKLM\tSoftware\\X\tname\t1\t4G",
      "value\tHKLM\tSoftware\\X\tname\t1\t4A",    // capitals are not written
      "value\tHKLM\tSoftware\\X\tname\tone\t41",
      "value\tHKLM\tSoftware\\X\tname\t-\t41",    // absent, yet with data
      "value\tHKLM\tSoftware\\X\tname\t1",
      "key\tHKCU\tSoftware\\X",
      "key\tHKCR\t",
      "key\tHKCR\t\\qvl",
      "key\tHKCR\tqvl\textra",
      "values\tHKLM",
      "link\t\t",
      "link\tC:\\Users\\Public\\Desktop\\Vantorel.lnk\tC:\\Windows\\notepad.exe",
      "unknown\tA\tx",
  };
  for (const char* line : lines) {
    JournalRecord record;
    // strlen is enough here, as none of these lines holds a zero byte; that case is tested with a
    // whole journal further down.
    EXPECT_FALSE(ParseJournalRecord(line, std::strlen(line), &record)) << "\"" << line << "\"";
  }
}

// Formatting applies the parser's rules before anything is written, because one refused record in
// the middle would make the whole journal unreadable and every other record in it useless.
TEST(RunJournalFormat, ARunNeverRecordsWhatItsRecoveryWouldRefuse) {
  char text[kJournalLineBytes];
  EXPECT_FALSE(FormatJournalRecord(Below(kRecordFile, 'A', "..\\x"), text, sizeof text));
  EXPECT_FALSE(FormatJournalRecord(Below(kRecordFile, 'A', "x", "y"), text, sizeof text));
  // A tab separates fields, so one inside a path would turn into an extra field when read back.
  EXPECT_FALSE(FormatJournalRecord(Below(kRecordFolder, 'A', "a\tb"), text, sizeof text));
  // The line "file", "A", "x" and an empty kept name takes 10 characters with its tabs and line
  // feed, so 8 bytes cannot hold it. The call must fail rather than cut the record short.
  EXPECT_FALSE(FormatJournalRecord(Below(kRecordFile, 'A', "x"), text, 8));  // does not fit
  // A line feed inside a path would end the record early and let the rest of the path be read as a
  // record of its own.
  EXPECT_FALSE(FormatJournalRecord(Link("C:\\x\nfile\tA\ty\t", ""), text, sizeof text));
}

// A colon is refused at any position, not just after a drive letter, and a device name is refused
// even with an extension, as in com1.txt. Parts made of dots alone fail, while dots and spaces
// inside a name are fine.
TEST(RunJournalFormat, PlainRelativePaths) {
  const struct {
    const char* path;
    bool plain;
  } cases[] = {
      {"Vantorel.exe", true},
      {"docs\\ru\\guide.txt", true},
      {"a.b\\c d\\e", true},
      {"workdir\\serviceinfo.vantorel-old1", true},
      {"", false},
      {"\\x", false},
      {"x\\", false},
      {"x\\\\y", false},
      {".", false},
      {"..", false},
      {"x\\..\\y", false},
      {"...", false},
      {"C:x", false},
      {"x:y", false},
      {"x/y", false},
      {"NUL", false},
      {"com1.txt", false},
      {"x*", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.plain, IsPlainRelativePath(c.path)) << "\"" << c.path << "\"";
  // The limit is inclusive: exactly kMaxPathChars characters pass and one more fails.
  EXPECT_TRUE(IsPlainRelativePath(std::string(kMaxPathChars, 'x').c_str()));
  EXPECT_FALSE(IsPlainRelativePath(std::string(kMaxPathChars + 1, 'x').c_str()));
}

// ---------------------------------------------------------------- whole journals

std::string Head(RunKind kind) {
  // The head comes before all records. Tests below cut and patch its text at the "run" and
  // "folders" labels and at the first line feed, so a change of layout has to be followed there
  // too.
  JournalHead head = {};
  head.kind = kind;
  std::strcpy(head.installDir, "C:\\Program Files\\Orvelstane\\Vantorel");
  std::strcpy(head.workDir, "C:\\ProgramData\\Orvelstane\\Vantorel");
  char text[2 * kJournalLineBytes];
  EXPECT_TRUE(FormatJournalHead(head, text, sizeof text));
  return text;
}

// bodyStart and bodyEnd are offsets into the text that was read, so they are of use only together
// with that same text. The other fields mean something only when read is true.
struct ReadResult {
  bool read;
  JournalHead head;
  size_t bodyStart, bodyEnd;
  bool committed;
};

ReadResult Read(const std::string& text) {
  ReadResult result = {};
  result.read = ReadJournalText(text.data(), text.size(), &result.head, &result.bodyStart, &result.bodyEnd,
                                &result.committed);
  return result;
}

TEST(RunJournalFormat, TheHeadNamesTheRunAndItsFolders) {
  for (RunKind kind : {kRunInstall, kRunRepair, kRunRemove}) {
    ReadResult result = Read(Head(kind));
    ASSERT_TRUE(result.read);
    EXPECT_EQ(kind, result.head.kind);
    EXPECT_STREQ("C:\\Program Files\\Orvelstane\\Vantorel", result.head.installDir);
    EXPECT_STREQ("C:\\ProgramData\\Orvelstane\\Vantorel", result.head.workDir);
    EXPECT_FALSE(result.committed);
    // With no records after the head the body is an empty range, not an error.
    EXPECT_EQ(result.bodyStart, result.bodyEnd);
  }
}

// The line feed is what completes a record. Cutting a single character takes only that away, and
// the record already no longer counts, though its text is otherwise whole. The journal stays
// readable and bodyEnd falls back to the end of the record before.
TEST(RunJournalFormat, ARecordCutOffWhileItWasWrittenIsNotRead) {
  std::string file = Formatted(Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old"));
  std::string folder = Formatted(Below(kRecordFolder, 'A', "docs"));
  std::string complete = Head(kRunRepair) + folder + file;
  ReadResult whole = Read(complete);
  ASSERT_TRUE(whole.read);
  EXPECT_EQ(complete.size(), whole.bodyEnd);
  // Every cut inside the last record: the one before it is the last read.
  for (size_t cut = 1; cut < file.size(); ++cut) {
    std::string text = complete.substr(0, complete.size() - cut);
    ReadResult result = Read(text);
    ASSERT_TRUE(result.read) << "cut " << cut;
    EXPECT_EQ(complete.size() - file.size(), result.bodyEnd) << "cut " << cut;
  }
  // A commit cut off is no commit.
  std::string commit = Formatted(Below(kRecordCommit, 0, ""));
  // Only the line feed is missing, so the word commit is there in full and still must not count: a
  // run taken as committed too early could not be told from a finished one.
  ReadResult cutCommit = Read(complete + commit.substr(0, commit.size() - 1));
  ASSERT_TRUE(cutCommit.read);
  EXPECT_FALSE(cutCommit.committed);
  ReadResult committed = Read(complete + commit);
  ASSERT_TRUE(committed.read);
  EXPECT_TRUE(committed.committed);
}

// Forgiveness is limited to an unfinished last line. A bad record that has its line feed was not
// merely cut off, and a commit must be the last record, so anything after it, even a second
// commit, spoils the journal.
TEST(RunJournalFormat, DamageAnywhereElseMakesTheWholeJournalUnreadable) {
  std::string head = Head(kRunInstall);
  std::string file = Formatted(Below(kRecordFile, 'A', "Vantorel.exe"));
  std::string commit = Formatted(Below(kRecordCommit, 0, ""));
  // Searching for "run" with a tab skips the word in the title line, where a space follows it. The
  // record with the zero byte gets its length of 12 spelled out, or the string would end at that
  // byte.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"nothing", ""},
      {"a head cut off", head.substr(0, head.size() - 1)},
      {"another version", "Vantorel run journal\t2" + head.substr(head.find('\n'))},
      {"another format", "Vantorel log\t1" + head.substr(head.find('\n'))},
      {"an unknown run", head.substr(0, head.find("run\t")) + "run\tupdate\n" +
                             head.substr(head.find("folders"))},
      {"a damaged record in the middle", head + "file\tA\t..\\x\t\n" + file},
      {"a record after the commit", head + file + commit + file},
      {"two commits", head + commit + commit},
      {"a zero byte in a record", head + std::string("file\tA\tx\0y\t\n", 12) + file},
  };
  for (const auto& c : cases) EXPECT_FALSE(Read(c.text).read) << c.what;
}

// Read refuses a cut head and a damaged one alike; JournalHeadCutOff tells them apart. Every
// shorter beginning of a valid head counts as cut off, including the empty text at cut 0, whereas
// the complete head does not.
TEST(RunJournalFormat, AHeadCutOffWhileItWasWrittenRecordsNothing) {
  std::string head = Head(kRunInstall);
  for (size_t cut = 0; cut < head.size(); ++cut) {
    EXPECT_TRUE(JournalHeadCutOff(head.data(), cut)) << "cut at " << cut;
    EXPECT_FALSE(Read(head.substr(0, cut)).read) << "cut at " << cut;
  }
  EXPECT_FALSE(JournalHeadCutOff(head.data(), head.size()));
  // The folders line has its line feed but names no folders, so no further writing could have
  // turned this text into a valid head.
  std::string damaged = "Vantorel run journal\t1\nrun\tinstall\nfolders\t\n";
  EXPECT_FALSE(JournalHeadCutOff(damaged.data(), damaged.size())) << "a damaged head is not one cut off";
}

TEST(RunJournalFormat, RecordsAreWalkedFromTheLastToTheFirst) {
  const char* const paths[] = {"a", "b\\c", "d"};
  std::string text = Head(kRunInstall);
  for (const char* path : paths) text += Formatted(Below(kRecordFile, 'A', path));
  // This last line has no line feed, so bodyEnd stops before it and the walk must begin with "d".
  text += "file\tA\tcut off";
  ReadResult result = Read(text);
  ASSERT_TRUE(result.read);
  std::vector<std::string> walked;
  // Each call moves end back to the start of the record it returned, and the walk stops once
  // bodyStart is reached. It must begin at bodyEnd rather than at the text's size, which would
  // take in the unfinished line.
  size_t end = result.bodyEnd;
  JournalRecord record;
  while (PreviousJournalRecord(text.data(), result.bodyStart, &end, &record)) walked.push_back(record.path);
  EXPECT_EQ((std::vector<std::string>{"d", "b\\c", "a"}), walked);
}

}  // namespace
