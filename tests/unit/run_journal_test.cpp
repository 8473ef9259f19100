// The run journal against the prefix's real files and registry: a run that
// was ended by force (its journal and values laid out as the run left them)
// is undone, or finished when it had stood, judged by what the folders and
// the keys hold afterwards; a damaged or foreign journal changes nothing;
// the journal of the run under way undoes and finishes it in the same
// process; one program holds the lock at a time.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "integration/installation_record.h"
#include "integration/registration.h"
#include "payload/run_journal.h"
#include "shell/state.h"
#include "tests/unit/integration_fixture.h"
#include "tests/support/wide_text.h"
#include "tests/unit/scratch_folder.h"

namespace {

// What a folder holds: relative path -> content. A path not named must not
// be there.
typedef std::map<std::string, std::string> Files;

// Makes the parent folders before the file. The search starts at index 3, behind "C:\", so the
// drive's root is never passed on; for "C:\r\App\docs\x.txt" the calls get "C:\r", "C:\r\App" and
// "C:\r\App\docs". Their results are ignored, as most of these folders exist already; a folder
// that is really missing shows when the file is opened.
void Write(const std::string& path, const std::string& content) {
  for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1))
    CreateDirectoryW(TextToWide(path.substr(0, slash)).c_str(), NULL);
  HANDLE file = CreateFileW(TextToWide(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  // Ends only this function, not the test that called it: the failure is reported and the test
  // goes on.
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  DWORD written = 0;
  WriteFile(file, content.data(), DWORD(content.size()), &written, NULL);
  CloseHandle(file);
}

// A file that cannot be opened gives "<missing>" and an empty one gives "", so a comparison tells
// the two apart.
std::string Read(const std::string& path) {
  HANDLE file = CreateFileW(TextToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content(GetFileSize(file, NULL), '\0');
  DWORD got = 0;
  if (!content.empty()) ReadFile(file, &content[0], DWORD(content.size()), &got, NULL);
  CloseHandle(file);
  return content;
}

::testing::AssertionResult Holds(const std::string& folder, const Files& expected) {
  // The first pass finds files nobody expected, the second finds missing and changed ones; neither
  // would be enough alone.
  for (const std::string& file : ListFilesBeneath(folder))
    if (!expected.count(file)) return ::testing::AssertionFailure() << file << " is there and should not be";
  for (const auto& file : expected) {
    std::string seen = Read(folder + "\\" + file.first);
    if (seen != file.second)
      return ::testing::AssertionFailure() << file.first << " holds \"" << seen << "\", expected \"" << file.second
                                           << "\"";
  }
  return ::testing::AssertionSuccess();
}

// Adds and overwrites, but removes nothing. A test that lays files more than once has to take away
// the leftovers itself.
void Lay(const std::string& folder, const Files& files) {
  for (const auto& file : files) Write(folder + "\\" + file.first, file.second);
}

// ---------------------------------------------------------------- registry

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Every root other than kRootMachine is taken as HKEY_CLASSES_ROOT.
HKEY Root(RegistryRoot root) { return root == kRootMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT; }

// RegCreateKeyExW makes all missing keys on the way, so a deep key needs no preparation.
// InstallerView() goes into the access rights here as in Values and CleanUp, so all three look at
// the same registry view.
void SetText(RegistryRoot root, const std::string& key, const std::string& name, const std::string& text) {
  HKEY opened;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(Root(root), Wide(key).c_str(), 0, NULL, 0, KEY_SET_VALUE | InstallerView(),
                                           NULL, &opened, NULL))
      << key;
  std::wstring wide = Wide(text);
  // The size is in bytes and counts the terminator: "new" is stored as 4 characters, 8 bytes.
  RegSetValueExW(opened, Wide(name).c_str(), 0, REG_SZ, (const BYTE*)wide.c_str(),
                 DWORD((wide.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
}

// Every value of a key as "name=text" (texts) or "name:<type>"; "<no key>".
std::string Values(RegistryRoot root, const std::string& key) {
  HKEY opened;
  if (RegOpenKeyExW(Root(root), Wide(key).c_str(), 0, KEY_QUERY_VALUE | InstallerView(), &opened) != ERROR_SUCCESS)
    return "<no key>";
  // Sorted by name, so the text does not depend on the order in which the registry lists the
  // values. That lets two readings, before and after a run, be compared as plain strings.
  std::map<std::string, std::string> values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // RegEnumValueW overwrites both sizes with what it returned, so they are set afresh for each
    // value. The buffers hold names up to 255 characters and data up to 1024 bytes; the loop ends
    // at the first call that fails for whatever reason, so test values must stay within that.
    DWORD chars = 256, type = 0;
    BYTE data[1024];
    DWORD bytes = sizeof data;
    if (RegEnumValueW(opened, i, name, &chars, NULL, &type, data, &bytes) != ERROR_SUCCESS) break;
    std::string narrow(name, name + chars);
    if (type == REG_SZ) {
      const wchar_t* text = reinterpret_cast<const wchar_t*>(data);
      // The stored size may or may not count a terminator; wcsnlen stops at the first one or at
      // the end of the data. The unnamed default value has an empty name, so it comes out as
      // "=Other.Package;".
      values[narrow] = "=" + std::string(text, text + wcsnlen(text, bytes / 2));
    } else {
      values[narrow] = ":" + std::to_string(type);
    }
  }
  RegCloseKey(opened);
  std::string all;
  for (const auto& value : values) all += value.first + value.second + ";";
  return all;
}

// A key without values gives an empty text and still counts as there.
bool KeyThere(RegistryRoot root, const std::string& key) { return Values(root, key) != "<no key>"; }

// ---------------------------------------------------------------- laying out an unfinished run

const char kKindNames[][8] = {"install", "repair", "remove"};

// root is 'A' for a path beneath the install folder and 'W' for one beneath the work folder; the
// commit record passes 0 and no path. The copies are not bounded, so both texts must fit the
// record's fields.
JournalRecord Below(JournalRecordKind kind, char root, const char* path, const char* other = "") {
  JournalRecord record = {};
  record.kind = kind;
  record.root = root;
  std::strcpy(record.path, path);
  std::strcpy(record.other, other);
  return record;
}

// before is the text the value held when the run recorded it. NULL means there was no such value,
// which is not the same as "", a value with an empty text. Data is stored as the registry holds
// it, terminator included: "Vantorel" takes 9 characters, 18 bytes.
JournalRecord Registry(JournalRecordKind kind, RegistryRoot root, const char* key, const char* name = "",
                       const char* before = NULL) {
  JournalRecord record = {};
  record.kind = kind;
  record.registryRoot = root;
  std::strcpy(record.path, key);
  std::strcpy(record.other, name);
  if (before) {
    record.hadValue = true;
    record.valueType = REG_SZ;
    std::wstring wide = Wide(before);
    record.dataBytes = (wide.size() + 1) * sizeof(wchar_t);
    std::memcpy(record.data, wide.c_str(), record.dataBytes);
  }
  return record;
}

// Goes through the product's own formatter, so a laid-out journal has the format the product
// writes. EXPECT_ is used because ASSERT_ cannot leave a function that returns a value.
std::string Line(const JournalRecord& record) {
  char text[kJournalLineBytes];
  EXPECT_TRUE(FormatJournalRecord(record, text, sizeof text));
  return text;
}

// Gives each test an empty install and work folder, and lets it play both sides: LayRun leaves
// what an ended run would leave, Settle acts as the next start. The folders differ from process to
// process, but the registry keys are fixed, so two processes must not run these tests in one
// prefix at the same time.
class RunJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetArchitectureAsWinMain();
    root_ = ScratchFolderPath("journal");
    installDir_ = root_ + "\\App";
    workDir_ = root_ + "\\Work";
    CleanUp();
    CreateDirectoryW(TextToWide(root_).c_str(), NULL);
    CreateDirectoryW(TextToWide(installDir_).c_str(), NULL);
    CreateDirectoryW(TextToWide(workDir_).c_str(), NULL);
  }
  void TearDown() override { CleanUp(); }

  // Runs before each test as well as after it, since a test that was killed never reached its
  // TearDown. It deletes whole key trees, not just the values a test added, so the prefix must be
  // one that can lose them.
  void CleanUp() {
    RemoveTree(root_);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kRunKeyPath, InstallerView());
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKeyPath, InstallerView());
    for (const char* key : {".qvp", "qvl", "Applications\\Vantorel.exe"})
      DeleteKeyTree(HKEY_CLASSES_ROOT, key, InstallerView());
  }

  // The journal lies in the install folder itself. Holds on that folder therefore also proves the
  // journal gone whenever the expected files do not name it.
  std::string Journal() const { return installDir_ + "\\" + kJournalFileName; }

  // The values and the journal as a run that was ended by force leaves them.
  void LayRun(RunKind kind, const std::vector<JournalRecord>& records, const std::string& tail = "",
              const std::string& headInstallDir = "") {
    // kind is the index into kKindNames, so the names there must stand in the order of the RunKind
    // values.
    SetText(kRootMachine, kRunKeyPath, "RunKind", kKindNames[kind]);
    SetText(kRootMachine, kRunKeyPath, "RunInstallDir", installDir_);
    SetText(kRootMachine, kRunKeyPath, "RunWorkDir", workDir_);
    JournalHead head = {};
    head.kind = kind;
    // By default the head agrees with the RunInstallDir value written above; headInstallDir makes
    // the two contradict each other.
    std::strcpy(head.installDir, headInstallDir.empty() ? installDir_.c_str() : headInstallDir.c_str());
    std::strcpy(head.workDir, workDir_.c_str());
    char text[2 * kJournalLineBytes];
    ASSERT_TRUE(FormatJournalHead(head, text, sizeof text));
    std::string journal = text;
    for (const JournalRecord& record : records) journal += Line(record);
    // tail is appended as it is, without the formatter, so a test can add a record that is cut off
    // or damaged.
    Write(Journal(), journal + tail);
  }

  // Finds the run from the registry values and settles it in one go, as a start of the program
  // does. unrestored receives the text naming what could not be put back; only tests that expect
  // kSettleFailed ask for it.
  SettleOutcome Settle(std::string* unrestored = NULL) {
    UnfinishedRun run;
    FindUnfinishedRun(g_is64BitOs, &run);
    char text[1000];
    SettleOutcome outcome = SettleUnfinishedRun(run, g_is64BitOs, text, sizeof text);
    if (unrestored) *unrestored = text;
    return outcome;
  }

  // Looks at the key and not at single values, so a false result means the whole key is gone.
  bool RunValuesThere() const { return KeyThere(kRootMachine, kRunKeyPath); }

  std::string root_, installDir_, workDir_;
};

// ---------------------------------------------------------------- files

struct FileCase {
  const char* what;
  Files before;                        // the install folder as the run found it ...
  Files left;                          // ... and as it left it, ended by force
  std::vector<JournalRecord> records;  // what it had recorded
  bool committed;
  Files after;                         // the install folder after the next start
  SettleOutcome outcome;
};

const Files kOld = {{"Vantorel.exe", "old program"}};

// A file record with a second name says the old file was renamed to that name, and undoing moves
// it back; one without says the file is new, and undoing deletes it. Records are made before the
// act, so either file may be missing and that must do no harm. In the case written twice, undoing
// from the last record to the first puts back "first" and then "old program"; the other direction
// would end with "first".
const FileCase kFileCases[] = {
    {"a file replaced: the kept one goes back",
     kOld,
     {{"Vantorel.exe", "new pro"}, {"Vantorel.exe.vantorel-old", "old program"}},
     {Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old")},
     false,
     kOld,
     kSettledUndone},
    {"ended between the record and the rename: the file is as it was",
     kOld,
     kOld,
     {Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old")},
     false,
     kOld,
     kSettledUndone},
    {"ended between the rename and the new file",
     kOld,
     {{"Vantorel.exe.vantorel-old", "old program"}},
     {Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old")},
     false,
     kOld,
     kSettledUndone},
    {"a new file is deleted, one recorded but not made yet changes nothing",
     kOld,
     {{"Vantorel.exe", "old program"}, {"docs\\guide.txt", "new"}},
     {Below(kRecordFolder, 'A', "docs"), Below(kRecordFile, 'A', "docs\\guide.txt"),
      Below(kRecordFile, 'A', "docs\\readme.txt")},
     false,
     kOld,
     kSettledUndone},
    {"a path written twice gets what it held before the first write",
     kOld,
     {{"Vantorel.exe", "second"}, {"Vantorel.exe.vantorel-old", "old program"}, {"Vantorel.exe.vantorel-old1", "first"}},
     {Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old"),
      Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old1")},
     false,
     kOld,
     kSettledUndone},
    {"a folder the run made keeps a file somebody else put there",
     {},
     {{"docs\\guide.txt", "new"}, {"docs\\mine.txt", "the user's"}},
     {Below(kRecordFolder, 'A', "docs"), Below(kRecordFile, 'A', "docs\\guide.txt")},
     false,
     {{"docs\\mine.txt", "the user's"}},
     kSettledUndone},
    {"a run that had stood: its kept files are dropped, its files stay",
     kOld,
     {{"Vantorel.exe", "new pro"}, {"Vantorel.exe.vantorel-old", "old program"}, {"license.txt", "new"}},
     {Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old"), Below(kRecordFile, 'A', "license.txt")},
     true,
     {{"Vantorel.exe", "new pro"}, {"license.txt", "new"}},
     kSettledFinished},
    {"a run that changed nothing yet",
     kOld,
     kOld,
     {},
     false,
     kOld,
     kSettledNothing},
};

class RunJournalFiles : public RunJournalTest, public ::testing::WithParamInterface<FileCase> {};

// googletest finds this by the parameter's type, so it has to stay in the namespace of FileCase.
// Without it a failing case would be shown as raw bytes instead of its description.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.what; }

TEST_P(RunJournalFiles, TheNextStartLeavesTheInstallationAsItWasOrAsTheRunMadeIt) {
  const FileCase& c = GetParam();
  Lay(installDir_, c.left);
  std::vector<JournalRecord> records = c.records;
  // The commit record comes last and is all that separates the two outcomes: with it the run is
  // finished, without it undone.
  if (c.committed) records.push_back(Below(kRecordCommit, 0, ""));
  LayRun(kRunRepair, records);
  EXPECT_EQ(c.outcome, Settle());
  EXPECT_TRUE(Holds(installDir_, c.after));
  // Holds compares files, so an empty docs folder would pass it unnoticed and is looked for here.
  // The folder may stay only in the case where the user's docs\mine.txt is still in it.
  EXPECT_FALSE(FolderExists(installDir_ + "\\docs") && !c.after.count("docs\\mine.txt")) << "the run's folder stays";
  EXPECT_FALSE(FileExists(Journal()));
  EXPECT_FALSE(RunValuesThere());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunJournalFiles, ::testing::ValuesIn(kFileCases));

// A kRecordKeep record differs from a file record with a kept name in what happens once the run
// stood: the second file is not dropped but stays beside the new one. When undone, the payload's
// file is deleted first, by the later record, and the user's then moves back to its own name.
TEST_F(RunJournalTest, TheUsersChangedWorkFileGoesBackWhenTheRepairIsUndoneAndStaysBesideWhenItStood) {
  for (bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "stood" : "ended by force");
    Lay(workDir_, {{"workdir\\serviceinfo", "payload's"}, {"workdir\\serviceinfo.user-copy", "the user's"}});
    std::vector<JournalRecord> records = {
        Below(kRecordKeep, 'W', "workdir\\serviceinfo", "workdir\\serviceinfo.user-copy"),
        Below(kRecordFile, 'W', "workdir\\serviceinfo")};
    if (committed) records.push_back(Below(kRecordCommit, 0, ""));
    LayRun(kRunRepair, records);
    EXPECT_EQ(committed ? kSettledFinished : kSettledUndone, Settle());
    EXPECT_TRUE(Holds(workDir_, committed ? Files{{"workdir\\serviceinfo", "payload's"},
                                                  {"workdir\\serviceinfo.user-copy", "the user's"}}
                                          : Files{{"workdir\\serviceinfo", "the user's"}}));
    // Lay removes nothing, so the folder is cleared to keep the first round's files out of the
    // second.
    RemoveTree(workDir_ + "\\workdir");
  }
}

TEST_F(RunJournalTest, ARecordCutOffWhileItWasWrittenIsNotActedOn) {
  Lay(installDir_, {{"Vantorel.exe", "new pro"}, {"Vantorel.exe.vantorel-old", "old program"}, {"license.txt", "the user's"}});
  // The tail has no line end, which marks it as cut off. Had it been obeyed, license.txt would
  // have been deleted, as it names no kept file. The complete record before it still counts, so
  // the program is put back.
  LayRun(kRunInstall, {Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old")}, "file\tA\tlicense.txt\t");
  EXPECT_EQ(kSettledUndone, Settle());
  EXPECT_TRUE(Holds(installDir_, {{"Vantorel.exe", "old program"}, {"license.txt", "the user's"}}));
}

// What a damaged or foreign journal names is never acted on: the files stay
// as they are, and so do the journal and the values, so that nothing of the
// run's own record is lost either.
TEST_F(RunJournalTest, ADamagedOrForeignJournalChangesNothing) {
  const Files left = {{"Vantorel.exe", "new pro"}, {"Vantorel.exe.vantorel-old", "old program"}};
  // The first tail has its line ends, so it is not a record cut off while being written but a
  // damaged one, with a path that climbs out of the folder. One such record makes the whole
  // journal unusable, the good records before and after it included. In the second case each
  // record is good, but the head contradicts the RunInstallDir value.
  const struct {
    const char* what;
    std::string tail;
    std::string headInstallDir;
  } cases[] = {
      {"a damaged record after a good one", "file\tA\t..\\..\\x\t\nfile\tA\tlicense.txt\t\n", ""},
      {"a head that names another install folder", "", "C:\\Windows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(installDir_, left);
    // The journal of the previous round is still there, since settling failed; laying the run anew
    // replaces it.
    LayRun(kRunRepair, {Below(kRecordFile, 'A', "Vantorel.exe", "Vantorel.exe.vantorel-old")}, c.tail, c.headInstallDir);
    std::string unrestored;
    EXPECT_EQ(kSettleFailed, Settle(&unrestored));
    // When the journal itself is refused, it is the journal's path that is reported and not a file
    // it names.
    EXPECT_EQ(Journal(), unrestored);
    EXPECT_TRUE(Holds(installDir_, [&] {
      // The journal lies in the folder being compared, so it has to be added to the expected
      // files, with whatever content it has now.
      Files expected = left;
      expected[kJournalFileName] = Read(Journal());
      return expected;
    }()));
    EXPECT_TRUE(RunValuesThere());
  }
}

// Ended while it wrote the head of its journal: it had changed nothing, and
// the next start only takes the journal and the values away.
TEST_F(RunJournalTest, AJournalWhoseHeadWasCutOffIsTakenAwayWithNothingElse) {
  Lay(installDir_, kOld);
  // With no records the journal consists of its head alone, so dropping the last five characters
  // below cuts into the head.
  LayRun(kRunInstall, {});
  std::string journal = Read(Journal());
  Write(Journal(), journal.substr(0, journal.size() - 5));
  EXPECT_EQ(kSettledNothing, Settle());
  EXPECT_TRUE(Holds(installDir_, kOld));
  EXPECT_FALSE(RunValuesThere());
}

// FindUnfinishedRun reports an unfinished remove in full, but settling leaves it alone. The
// outcome is kSettledNothing both here and when leftover values are cleared away, so the journal
// and the values have to be checked as well to tell the two apart.
TEST_F(RunJournalTest, ARemoveIsLeftForTheNextRemoveAndValuesWithoutAJournalGo) {
  Lay(installDir_, kOld);
  LayRun(kRunRemove, {Below(kRecordDelete, 'A', "license.txt")});
  UnfinishedRun run;
  FindUnfinishedRun(g_is64BitOs, &run);
  ASSERT_TRUE(run.found);
  EXPECT_EQ(kRunRemove, run.kind);
  EXPECT_EQ(installDir_, run.installDir);
  EXPECT_EQ(workDir_, run.workDir);
  EXPECT_TRUE(run.journal && run.readable && !run.committed);
  EXPECT_EQ(kSettledNothing, Settle());
  EXPECT_TRUE(FileExists(Journal()));
  EXPECT_TRUE(RunValuesThere());

  // The values of a run ended before its journal was made, or after it was
  // deleted: nothing to settle, and the values go.
  DeleteFileW(TextToWide(Journal()).c_str());
  // Only the kind changes; the folder values from LayRun are still there. With "remove" turned
  // into "install" and no journal, the values are a mere leftover.
  SetText(kRootMachine, kRunKeyPath, "RunKind", "install");
  EXPECT_EQ(kSettledNothing, Settle());
  EXPECT_FALSE(RunValuesThere());
  EXPECT_TRUE(Holds(installDir_, kOld));
}

// ---------------------------------------------------------------- registry

const char kEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";

TEST_F(RunJournalTest, AnUndoneFirstInstallLeavesNoEntryAndNoFileTypeKey) {
  // Keys are recorded from the top down, so going back from the last record reaches each key
  // before its parent.
  LayRun(kRunInstall, {Registry(kRecordNewKey, kRootMachine, kEntry), Registry(kRecordNewKey, kRootClasses, "qvl"),
                       Registry(kRecordNewKey, kRootClasses, "qvl\\shell"),
                       Registry(kRecordNewKey, kRootClasses, "qvl\\shell\\open"),
                       Registry(kRecordNewKey, kRootClasses, "qvl\\shell\\open\\command"),
                       Registry(kRecordValue, kRootClasses, "qvl\\shell\\open\\command", "")});
  // Neither value has a record of its own: the record that the key is new covers everything the
  // run put into it.
  SetText(kRootMachine, kEntry, "InstallLocation", installDir_);
  SetText(kRootMachine, kEntry, "DisplayName", "Vantorel");
  // Made by the run after its last record, as RegCreateKeyEx makes a path.
  SetText(kRootClasses, "qvl\\shell\\open\\command", "", "\"" + installDir_ + "\\Vantorel.exe\" \"%1\"");
  EXPECT_EQ(kSettledUndone, Settle());
  EXPECT_FALSE(KeyThere(kRootMachine, kEntry));
  EXPECT_EQ("<no key>", Values(kRootClasses, "qvl\\shell\\open\\command"));
  EXPECT_FALSE(KeyThere(kRootClasses, "qvl"));
}

TEST_F(RunJournalTest, AnUndoneInstallOverAnotherPutsBackTheEntryAndTheValuesItOverwrote) {
  SetText(kRootMachine, kEntry, "InstallLocation", "C:\\Earlier");
  SetText(kRootMachine, kEntry, "DisplayName", "Vantorel");
  SetText(kRootClasses, ".qvp", "", "Other.Package");
  // Read before the run's changes are laid out; the undone registry must give exactly these texts
  // again.
  std::string entryBefore = Values(kRootMachine, kEntry);
  std::string qvpBefore = Values(kRootClasses, ".qvp");
  // The texts given as earlier values must repeat what was set above, as a real run would have
  // read them. "Content Type" has none, so undoing has to delete that value instead of restoring
  // it.
  LayRun(kRunInstall, {Registry(kRecordValue, kRootMachine, kEntry, "InstallLocation", "C:\\Earlier"),
                       Registry(kRecordValue, kRootMachine, kEntry, "DisplayName", "Vantorel"),
                       Registry(kRecordKeyValues, kRootMachine, kEntry),
                       Registry(kRecordValue, kRootClasses, ".qvp", "", "Other.Package"),
                       Registry(kRecordValue, kRootClasses, ".qvp", "Content Type")});
  SetText(kRootMachine, kEntry, "InstallLocation", installDir_);
  // No value record names TableShortcut. Only the kRecordKeyValues record covers its key, and the
  // value must be gone for the entry to equal entryBefore.
  SetText(kRootMachine, kEntry, "TableShortcut", "C:\\x\\Vantorel.lnk");
  SetText(kRootClasses, ".qvp", "", "Applications\\Vantorel.exe");
  SetText(kRootClasses, ".qvp", "Content Type", "application/package");
  EXPECT_EQ(kSettledUndone, Settle());
  EXPECT_EQ(entryBefore, Values(kRootMachine, kEntry));
  EXPECT_EQ(qvpBefore, Values(kRootClasses, ".qvp"));
}

TEST_F(RunJournalTest, ARegistryRecordOutsideWhatAnInstallationWritesIsRefused) {
  const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const char kForeign[] = "Software\\Vantorel Journal Test";
  SetText(kRootMachine, kForeign, "Kept", "as it was");
  SetText(kRootClasses, ".qvp", "Other", "as it was");
  // All five are well formed and are refused for what they name. Obeyed, they would write a value
  // into the Run key, delete a foreign key, delete the whole Applications key instead of the
  // program's own key beneath it, and remove a .qvp value that no installation writes.
  LayRun(kRunInstall, {Registry(kRecordValue, kRootMachine, kRun, "Vantorel Journal Test", "evil.exe"),
                       Registry(kRecordNewKey, kRootMachine, kForeign),
                       Registry(kRecordNewKey, kRootClasses, "Applications"),
                       Registry(kRecordValue, kRootClasses, ".qvp", "Other"),
                       Registry(kRecordKeyValues, kRootClasses, ".qvp")});
  std::string unrestored;
  EXPECT_EQ(kSettleFailed, Settle(&unrestored));
  EXPECT_NE(std::string::npos, unrestored.find(kRun)) << unrestored;
  EXPECT_EQ("Kept=as it was;", Values(kRootMachine, kForeign));
  EXPECT_EQ("Other=as it was;", Values(kRootClasses, ".qvp"));
  // Holds too when the Run key does not exist, since "<no key>" does not contain the name.
  EXPECT_EQ(std::string::npos, Values(kRootMachine, kRun).find("Vantorel Journal Test"));
  // The test does not create this key; the prefix has to bring it along.
  EXPECT_TRUE(KeyThere(kRootClasses, "Applications"));
  // CleanUp does not know this key, so the test deletes it itself.
  DeleteKeyTree(HKEY_LOCAL_MACHINE, kForeign, InstallerView());
}

// ---------------------------------------------------------------- the run under way

TEST_F(RunJournalTest, ARunThatStandsLeavesItsFilesAndNoKeptFileJournalOrValues) {
  Lay(installDir_, kOld);
  ASSERT_TRUE(BeginRun(kRunRepair, installDir_.c_str(), workDir_.c_str(), g_is64BitOs));
  EXPECT_TRUE(RunUnderWay());
  EXPECT_TRUE(FileExists(Journal()));
  EXPECT_TRUE(RunValuesThere());
  std::string program = installDir_ + "\\Vantorel.exe";
  std::string kept = program + ".vantorel-old";
  // The order is record, rename, write. Whichever step the run is ended after, the journal already
  // names what has to be undone; a rename before its record would leave a kept file nobody knows
  // of.
  ASSERT_TRUE(RecordFileWrite(program.c_str(), kept.c_str()));
  ASSERT_TRUE(MoveFileW(TextToWide(program).c_str(), TextToWide(kept).c_str()));
  Write(program, "new pro");
  // Nothing outside the run's folders can be recorded.
  EXPECT_FALSE(RecordFileWrite((root_ + "\\Elsewhere\\x").c_str(), ""));
  // "...\Appx\y" begins with the same letters as the install folder but lies beside it, so
  // comparing the bare text without the backslash would let it through.
  EXPECT_FALSE(RecordFileWrite((installDir_ + "x\\y").c_str(), ""));
  // From here on the run counts as stood. FinishRun then drops the kept file, the journal and the
  // values, so it must not come before the commit.
  ASSERT_TRUE(CommitRun());
  FinishRun();
  EXPECT_FALSE(RunUnderWay());
  EXPECT_TRUE(Holds(installDir_, {{"Vantorel.exe", "new pro"}}));
  EXPECT_FALSE(RunValuesThere());
}

TEST_F(RunJournalTest, ARunUndoneInItsProcessPutsBackWhatItChanged) {
  Lay(installDir_, kOld);
  Lay(workDir_, {{"workdir\\serviceinfo", "the user's"}});
  ASSERT_TRUE(BeginRun(kRunInstall, installDir_.c_str(), workDir_.c_str(), g_is64BitOs));
  std::string program = installDir_ + "\\Vantorel.exe";
  ASSERT_TRUE(RecordFileWrite(program.c_str(), (program + ".vantorel-old").c_str()));
  ASSERT_TRUE(MoveFileW(TextToWide(program).c_str(), TextToWide((program + ".vantorel-old")).c_str()));
  Write(program, "new pro");
  std::string folder = installDir_ + "\\docs";
  // The folder is recorded before it is made and before the file in it, so undoing deletes the
  // file first and finds the folder empty.
  ASSERT_TRUE(RecordFolder(folder.c_str()));
  CreateDirectoryW(TextToWide(folder).c_str(), NULL);
  ASSERT_TRUE(RecordFileWrite((folder + "\\guide.txt").c_str(), ""));
  Write(folder + "\\guide.txt", "new");
  std::string work = workDir_ + "\\workdir\\serviceinfo";
  ASSERT_TRUE(RecordFileWrite(work.c_str(), (work + ".vantorel-old").c_str()));
  ASSERT_TRUE(MoveFileW(TextToWide(work).c_str(), TextToWide((work + ".vantorel-old")).c_str()));
  Write(work, "payload's");
  // Recorded while the test has not made the entry yet, so undoing has to remove the key and not
  // just its value.
  ASSERT_TRUE(RecordKeyValues(kRootMachine, kEntry));
  SetText(kRootMachine, kEntry, "InstallLocation", installDir_);
  char unrestored[1000];
  EXPECT_TRUE(UndoRun(unrestored, sizeof unrestored)) << unrestored;
  EXPECT_TRUE(Holds(installDir_, kOld));
  EXPECT_FALSE(FolderExists(folder));
  EXPECT_TRUE(Holds(workDir_, {{"workdir\\serviceinfo", "the user's"}}));
  EXPECT_FALSE(KeyThere(kRootMachine, kEntry));
  EXPECT_FALSE(RunValuesThere());
}

// The file types' values as the registration read them before it writes
// (one reading for the journal and the log): undoing the run puts each back.
TEST_F(RunJournalTest, ValuesReadOnceBeforeTheRegistrationArePutBack) {
  SetText(kRootClasses, ".qvp", "", "Other.Package");
  std::string qvpBefore = Values(kRootClasses, ".qvp");
  ASSERT_TRUE(BeginRun(kRunInstall, installDir_.c_str(), workDir_.c_str(), g_is64BitOs));
  // The readings must be recorded before the SetText calls below; afterwards they would hold the
  // run's own values. "Content Type" did not exist, so equality with qvpBefore requires it to be
  // gone again.
  for (const PreviousValue& value : ReadFileTypeValues(RecordRegistryView(g_is64BitOs)))
    ASSERT_TRUE(RecordValue(kRootClasses, value)) << value.key << " " << value.name;
  SetText(kRootClasses, ".qvp", "", "Applications\\Vantorel.exe");
  SetText(kRootClasses, ".qvp", "Content Type", "application/package");
  PreviousValue elsewhere = {true, "Software\\Other", "", false, 0, ""};
  // Asked while the run is open, so the refusal comes from the key and not from the lack of a
  // journal.
  EXPECT_FALSE(RecordValue(kRootClasses, elsewhere)) << "no value outside what an installation writes";
  char unrestored[1000];
  EXPECT_TRUE(UndoRun(unrestored, sizeof unrestored)) << unrestored;
  EXPECT_EQ(qvpBefore, Values(kRootClasses, ".qvp"));
}

// A kept file that cannot be put back (another program holds it) is named;
// the journal stays, and the next start puts it back once it is free.
TEST_F(RunJournalTest, WhatCannotBePutBackStaysRecordedForTheNextStart) {
  Lay(installDir_, kOld);
  ASSERT_TRUE(BeginRun(kRunRepair, installDir_.c_str(), workDir_.c_str(), g_is64BitOs));
  std::string program = installDir_ + "\\Vantorel.exe";
  std::string kept = program + ".vantorel-old";
  ASSERT_TRUE(RecordFileWrite(program.c_str(), kept.c_str()));
  ASSERT_TRUE(MoveFileW(TextToWide(program).c_str(), TextToWide(kept).c_str()));
  Write(program, "new pro");
  // Opened without FILE_SHARE_DELETE, so Windows refuses to rename the kept file for as long as
  // this handle is open.
  HANDLE held = CreateFileW(TextToWide(kept).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  char unrestored[1000];
  EXPECT_FALSE(UndoRun(unrestored, sizeof unrestored));
  // The path named is the one that did not get its content back, not that of the kept file.
  EXPECT_EQ(program, std::string(unrestored));
  CloseHandle(held);
  EXPECT_TRUE(FileExists(Journal()));
  EXPECT_TRUE(RunValuesThere());
  EXPECT_EQ(kSettledUndone, Settle());
  EXPECT_TRUE(Holds(installDir_, kOld));
  EXPECT_FALSE(RunValuesThere());
}

// Gives the lock back at once, on the thread that took it, so a probe that succeeds leaves the
// lock free.
DWORD WINAPI TryLock(LPVOID taken) {
  *static_cast<bool*>(taken) = TakeRunLock();
  if (*static_cast<bool*>(taken)) ReleaseRunLock();
  return 0;
}

// A second thread stands in for another program, since some Windows locks, such as a mutex, can be
// taken again by the thread that owns them. The wait keeps taken alive until the thread has
// written it; it has no time limit, so TakeRunLock must return at once when the lock is held.
bool TakenByAnotherThread() {
  bool taken = false;
  HANDLE thread = CreateThread(NULL, 0, TryLock, &taken, 0, NULL);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return taken;
}

TEST(RunLock, OneHolderAtATime) {
  ASSERT_TRUE(TakeRunLock());
  EXPECT_FALSE(TakenByAnotherThread());
  ReleaseRunLock();
  EXPECT_TRUE(TakenByAnotherThread());
}

}  // namespace
