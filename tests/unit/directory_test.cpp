// EnsureDirectoryPath against the prefix's real file system, in a scratch
// folder below C:\. With an owner a failure is told in a message box; a
// second thread finds that box among the test thread's windows, reads it
// and presses OK, as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "payload/directory.h"
#include "payload/reparse_guard.h"
#include "scratch_folder.h"
#include "shell/platform_text.h"
#include "tests/support/caller.h"
#include "tests/support/dialogs.h"
#include "tests/support/mapped_folders.h"
#include "tests/support/wide_text.h"

namespace {

const char kNotFoundReason[] = "\nНевозможно создать указанную директорию, неизвестный путь";
const char kDeniedReason[] = "\nНевозможно создать указанную директорию, нет прав";
const char kPlainReason[] = "\nНевозможно создать указанную директорию";

struct SeenBox {
  std::string caption;
  std::string text;
  HWND owner;
};

// Watches one thread's windows for message boxes, from its own thread:
// records each box's caption, text (static 0xFFFF) and owner, then presses
// OK. Stop() before reading the boxes.
class BoxWatcher {
 public:
  BoxWatcher() : watched_(GetCurrentThreadId()) {
    stop_ = CreateEventA(NULL, TRUE, FALSE, NULL);
    thread_ = CreateThread(NULL, 0, Run, this, 0, NULL);
  }
  ~BoxWatcher() {
    Stop();
    CloseHandle(stop_);
  }
  void Stop() {
    if (!thread_) return;
    SetEvent(stop_);
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
    thread_ = NULL;
  }
  const std::vector<SeenBox>& boxes() const { return boxes_; }

 private:
  static DWORD WINAPI Run(void* param) {
    BoxWatcher* self = (BoxWatcher*)param;
    while (WaitForSingleObject(self->stop_, 10) == WAIT_TIMEOUT) {
      DialogQuery query;
      query.thread = self->watched_;
      HWND box = FindVisibleDialog(query);
      if (!box) continue;
      SeenBox seen;
      seen.caption = CaptionOf(box);
      wchar_t text[1024] = L"";
      GetDlgItemTextW(box, 0xFFFF, text, 1024);
      seen.text = WideToText(text);
      seen.owner = GetWindow(box, GW_OWNER);
      self->boxes_.push_back(seen);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
    }
    return 0;
  }

  DWORD watched_;
  HANDLE stop_;
  HANDLE thread_;
  std::vector<SeenBox> boxes_;
};

struct Outcome {
  bool result;
  std::string path;  // the caller's buffer afterwards
  bool tailUntouched;  // nothing written after the text's terminator
  std::vector<SeenBox> boxes;
  bool made;  // the call made the path's last folder
};

class EnsureDirectory : public testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchFolderPath("dirs");
    name_ = root_.substr(3);
    ASSERT_TRUE(RemoveTree(root_));
    owner_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(owner_ != NULL);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    EXPECT_TRUE(RemoveTree(root_)) << "cannot remove " << root_;
  }

  // Replaces {root} (C:\vantorel_dirs_<pid>), {name} (its name alone) and
  // {drive} (a drive letter that the prefix does not map).
  std::string At(const char* pattern) {
    std::string text = pattern;
    const struct {
      const char* token;
      std::string value;
    } tokens[] = {{"{root}", root_}, {"{name}", name_}, {"{drive}", std::string(1, UnmappedDrive())}};
    for (const auto& token : tokens) {
      for (size_t at; (at = text.find(token.token)) != std::string::npos;)
        text.replace(at, strlen(token.token), token.value);
    }
    return text;
  }

  static char UnmappedDrive() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
      if (!(drives & (1u << (letter - 'A')))) return letter;
    return '?';
  }

  Outcome Ensure(const std::string& input, bool withOwner, bool shared) {
    char buffer[MAX_PATH];
    memset(buffer, '#', sizeof buffer);
    size_t length = input.size() < MAX_PATH - 1 ? input.size() : MAX_PATH - 1;
    memcpy(buffer, input.c_str(), length);
    buffer[length] = 0;

    BoxWatcher watcher;
    Outcome outcome;
    outcome.result = EnsureDirectoryPath(withOwner ? owner_ : NULL, buffer, shared, &outcome.made);
    watcher.Stop();
    outcome.boxes = watcher.boxes();
    outcome.path = buffer;
    outcome.tailUntouched = true;
    for (size_t i = length + 1; i < MAX_PATH; ++i)
      if (buffer[i] != '#') outcome.tailUntouched = false;
    return outcome;
  }

  void MakeFolder(const std::string& path) { ASSERT_TRUE(CreateDirectory1251(path.c_str(), NULL)) << path; }
  void MakeFile(const std::string& path) {
    HANDLE file = CreateFile1251(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    CloseHandle(file);
  }

  // One box, under "Ошибка", owned by the owner, with this text.
  void ExpectOneBox(const Outcome& outcome, const std::string& text, Caller at = {}) {
    testing::ScopedTrace trace(at.file, at.line, "called here");
    ASSERT_EQ(1u, outcome.boxes.size()) << "message boxes shown";
    EXPECT_EQ("Ошибка", outcome.boxes[0].caption);
    EXPECT_EQ(text, outcome.boxes[0].text);
    EXPECT_EQ(owner_, outcome.boxes[0].owner);
  }

  std::string root_, name_;
  HWND owner_ = NULL;
};

const bool kSharedModes[] = {false, true};

TEST_F(EnsureDirectory, CreatesEveryMissingFolderBelowTheDrive) {
  for (bool shared : kSharedModes) {
    SCOPED_TRACE(shared ? "shared" : "plain");
    ASSERT_TRUE(RemoveTree(root_));
    Outcome outcome = Ensure(At("{root}\\Data\\Org\\App"), true, shared);
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(At("{root}\\Data\\Org\\App"), outcome.path);
    EXPECT_TRUE(FolderExists(root_));
    EXPECT_TRUE(FolderExists(At("{root}\\Data")));
    EXPECT_TRUE(FolderExists(At("{root}\\Data\\Org")));
    EXPECT_TRUE(FolderExists(At("{root}\\Data\\Org\\App")));
  }
}

struct NormaliseCase {
  const char* input;
  const char* normalised;
  const char* folder;  // made by the call
};

const NormaliseCase kNormaliseCases[] = {
    {"C:/{name}/x/App//", "{root}\\x\\App", "{root}\\x\\App"},
    {"{root}\\y\\App\\\\\\", "{root}\\y\\App", "{root}\\y\\App"},
    {"{root}/z/App\\/", "{root}\\z\\App", "{root}\\z\\App"},
    // A doubled separator stays; the folder is made all the same.
    {"{root}\\a\\\\b", "{root}\\a\\\\b", "{root}\\a\\b"},
    {"{root}/c//d/", "{root}\\c\\\\d", "{root}\\c\\d"},
};

TEST_F(EnsureDirectory, NormalisesSeparatorsInTheCallersBuffer) {
  for (bool shared : kSharedModes) {
    for (const NormaliseCase& c : kNormaliseCases) {
      SCOPED_TRACE(testing::Message() << c.input << (shared ? ", shared" : ", plain"));
      ASSERT_TRUE(RemoveTree(root_));
      Outcome outcome = Ensure(At(c.input), true, shared);
      EXPECT_TRUE(outcome.result);
      EXPECT_EQ(At(c.normalised), outcome.path);
      EXPECT_TRUE(outcome.tailUntouched) << "written past the caller's text";
      EXPECT_TRUE(outcome.boxes.empty());
      EXPECT_TRUE(FolderExists(At(c.folder)));
      EXPECT_TRUE(outcome.made) << "the folder was not there";
    }
  }
}

TEST_F(EnsureDirectory, PresentFolderOrFileIsSuccessWithoutMessage) {
  MakeFolder(root_);
  MakeFolder(At("{root}\\App"));
  MakeFile(At("{root}\\file.txt"));
  for (bool shared : kSharedModes) {
    SCOPED_TRACE(shared ? "shared" : "plain");
    Outcome folder = Ensure(At("{root}\\App"), true, shared);
    EXPECT_TRUE(folder.result);
    EXPECT_TRUE(folder.boxes.empty());
    EXPECT_FALSE(folder.made) << "the folder was there";

    // The name is taken by a file: ERROR_ALREADY_EXISTS counts as success.
    Outcome file = Ensure(At("{root}\\file.txt"), true, shared);
    EXPECT_TRUE(file.result);
    EXPECT_TRUE(file.boxes.empty());
    EXPECT_TRUE(FileExists(At("{root}\\file.txt")));
  }
}

TEST_F(EnsureDirectory, BareNameIsMadeInTheCurrentFolder) {
  MakeFolder(root_);
  char previous[MAX_PATH];
  ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, previous));
  ASSERT_TRUE(SetCurrentDirectoryA(root_.c_str()));
  Outcome outcome = Ensure("bare", true, false);
  SetCurrentDirectoryA(previous);
  EXPECT_TRUE(outcome.result);
  EXPECT_EQ("bare", outcome.path);
  EXPECT_TRUE(FolderExists(At("{root}\\bare")));
}

TEST_F(EnsureDirectory, EmptyPathFailsWithTheReasonAlone) {
  const char* const inputs[] = {"", "\\", "\\/\\//"};
  for (bool shared : kSharedModes) {
    for (const char* input : inputs) {
      SCOPED_TRACE(testing::Message() << "\"" << input << "\"" << (shared ? ", shared" : ", plain"));
      Outcome silent = Ensure(input, false, shared);
      EXPECT_FALSE(silent.result);
      EXPECT_EQ("", silent.path);
      EXPECT_TRUE(silent.boxes.empty()) << "a message without an owner";

      // CreateDirectory("") fails with ERROR_PATH_NOT_FOUND.
      Outcome told = Ensure(input, true, shared);
      EXPECT_FALSE(told.result);
      ExpectOneBox(told, kNotFoundReason);
    }
  }
}

// The share and drive of with_mapped_folders.sh, which the root cases need.
bool MappedFoldersHere() { return FolderExists(kMappedShareFolder) && FolderExists(kMappedDriveFolder); }

// A volume's root is there or it is not; it is never made. A registered
// drive's root comes as "C:" (its separator cut), a share's as
// "\\server\share".
TEST_F(EnsureDirectory, AVolumesRootIsNeverMadeAndCountsWhenThere) {
  if (!MappedFoldersHere()) GTEST_SKIP() << "no mapped share and drive here (with_mapped_folders.sh)";
  const struct {
    const char* input;
    const char* normalised;
    bool there;
  } kCases[] = {
      {"C:", "C:", true},
      {"C:\\", "C:", true},
      {"r:/", "r:", true},
      {"\\\\vantorel-nas\\setup", "\\\\vantorel-nas\\setup", true},
      {"//vantorel-nas/setup/", "\\\\vantorel-nas\\setup", true},
      {"{drive}:", "{drive}:", false},
  };
  for (bool shared : kSharedModes) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.input << (shared ? ", shared" : ", plain"));
      Outcome outcome = Ensure(At(c.input), true, shared);
      EXPECT_EQ(c.there, outcome.result);
      EXPECT_EQ(At(c.normalised), outcome.path);
      EXPECT_FALSE(outcome.made);
      EXPECT_EQ(c.there ? 0u : 1u, outcome.boxes.size()) << "message boxes shown";
    }
  }
}

TEST_F(EnsureDirectory, FolderIsThereAsksARootWithItsSeparator) {
  if (!MappedFoldersHere()) GTEST_SKIP() << "no mapped share and drive here (with_mapped_folders.sh)";
  MakeFolder(root_);
  MakeFile(At("{root}\\file.txt"));
  const struct {
    const char* folder;
    bool there;
  } kCases[] = {
      {"C:", true},
      {"C:\\", true},
      {"R:", true},
      {"{root}", true},
      {"{root}\\missing", false},
      {"{root}\\file.txt", false},
      {"\\\\vantorel-nas\\setup", true},
      {"\\\\vantorel-nas\\setup\\", true},
      {"\\\\vantorel-nas\\nosuch", false},
      {"{drive}:", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.there, FolderIsThere(At(c.folder).c_str())) << c.folder;
}

struct FailureCase {
  const char* label;
  const char* input;
  const char* normalised;
  const char* reason;
};

const FailureCase kFailureCases[] = {
    // Wine answers the first level of a missing drive with
    // ERROR_FILE_NOT_FOUND, so the drive gets a folder level before the last.
    {"unmapped drive", "{drive}:\\vantorel\\App", "{drive}:\\vantorel\\App", kNotFoundReason},
    {"below a file", "{root}/file.txt/App/", "{root}\\file.txt\\App", kNotFoundReason},
    {"invalid name", "{root}\\a<b", "{root}\\a<b", kPlainReason},  // ERROR_INVALID_NAME
    {"invalid name, slashes", "C:/{name}/x/a|b//", "{root}\\x\\a|b", kPlainReason},
};

TEST_F(EnsureDirectory, FailureNamesTheNormalisedPathAndTheReason) {
  MakeFolder(root_);
  MakeFile(At("{root}\\file.txt"));
  for (bool shared : kSharedModes) {
    for (const FailureCase& c : kFailureCases) {
      SCOPED_TRACE(testing::Message() << c.label << (shared ? ", shared" : ", plain"));
      Outcome silent = Ensure(At(c.input), false, shared);
      EXPECT_FALSE(silent.result);
      EXPECT_EQ(At(c.normalised), silent.path);
      EXPECT_TRUE(silent.boxes.empty()) << "a message without an owner";

      Outcome told = Ensure(At(c.input), true, shared);
      EXPECT_FALSE(told.result);
      EXPECT_EQ(At(c.normalised), told.path);
      ExpectOneBox(told, At(c.normalised) + c.reason);
    }
  }
}

// The message holds the whole of a 259-character path and its reason,
// longer together than MAX_PATH.
TEST_F(EnsureDirectory, LongestPathKeepsItsWholeMessage) {
  std::string path = root_;
  while (path.size() + 11 < MAX_PATH - 1) path += "\\d123456789";
  path += "\\";
  while (path.size() < MAX_PATH - 2) path += 'x';
  path += '<';  // ERROR_INVALID_NAME for the last creation
  ASSERT_EQ((size_t)MAX_PATH - 1, path.size());
  Outcome told = Ensure(path, true, false);
  EXPECT_FALSE(told.result);
  ExpectOneBox(told, path + kPlainReason);
}

// No folder below C:\ can be made unwritable from inside the prefix: the
// tests run as root, who passes every permission bit, and Wine ignores the
// read-only attribute on folders. sysfs refuses new folders to root too,
// and Wine reports that as ERROR_ACCESS_DENIED; Z: maps the host's /.
TEST_F(EnsureDirectory, AccessDeniedIsToldAsMissingRights) {
  char probe[64], denied[64];
  snprintf(probe, sizeof probe, "Z:\\sys\\vantorel_probe_%lu", GetCurrentProcessId());
  snprintf(denied, sizeof denied, "Z:\\sys\\vantorel_denied_%lu", GetCurrentProcessId());
  if (!FolderExists("Z:\\sys")) GTEST_SKIP() << "Z:\\sys is not the host's sysfs here";
  if (CreateDirectoryA(probe, NULL)) {
    RemoveDirectoryA(probe);
    GTEST_SKIP() << "sysfs accepted a new folder; no refused folder to test with";
  }
  if (GetLastError() != ERROR_ACCESS_DENIED) GTEST_SKIP() << "sysfs refusal gives error " << GetLastError();

  Outcome told = Ensure(std::string(denied) + "/", true, false);
  EXPECT_FALSE(told.result);
  EXPECT_EQ(denied, told.path);
  ExpectOneBox(told, std::string(denied) + kDeniedReason);

  // Wine shows a mount point (sysfs among them) as a reparse point, as
  // Windows shows a mounted folder; a shared folder is never made through
  // one, so the shared creation stops there before it is denied.
  if (!(GetFileAttributesA("Z:\\sys") & FILE_ATTRIBUTE_REPARSE_POINT)) return;
  Outcome refused = Ensure(std::string(denied) + "/", true, true);
  EXPECT_FALSE(refused.result);
  EXPECT_EQ(denied, refused.path);
  ExpectOneBox(refused, std::string("Z:\\sys\n") + kReparsePointText);
}

}  // namespace
