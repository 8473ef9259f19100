// The texts whose room is proved by their sizes: the quoted command of a
// program start, the message of a folder that cannot be made and the run's
// error text. Inputs at
// each limit and past it; every output buffer is followed by a sentinel
// that catches a write past its end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "pages/pages.h"
#include "payload/directory.h"
#include "shell/state.h"
#include "tests/support/caller.h"

namespace {

const char kSentinel = '#';
const size_t kSentinelBytes = 32;

template <size_t N>
void ExpectSentinelIntact(const char (&buffer)[N], size_t used, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  for (size_t i = used; i < N; ++i) ASSERT_EQ(kSentinel, buffer[i]) << "written past the buffer at " << i;
}

struct CommandCase {
  const char* label;
  size_t folderLength;  // "C:\" followed by letters up to this length
  bool fits;
};

// The program path "<folder>\Vantorel.exe" may have 259 characters; the
// command adds the two quotes.
TEST(QuotedProgramCommand, QuotesEveryPathThatFitsAndRefusesTheRest) {
  const std::string name = "Vantorel.exe", program = "\\" + name;
  const size_t most = MAX_PATH - 1 - program.size();
  const CommandCase cases[] = {
      {"short", 20, true},
      {"path of 258", most - 1, true},
      {"path of 259, the most", most, true},
      {"path of 260", most + 1, false},
      {"folder of 259 alone", MAX_PATH - 1, false},
      {"folder of 1000", 1000, false},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string folder = "C:\\" + std::string(c.folderLength - 3, 'a');
    char command[kProgramCommandBytes + kSentinelBytes];
    memset(command, kSentinel, sizeof(command));
    EXPECT_EQ(c.fits, QuotedProgramCommand(folder.c_str(), name.c_str(), command));
    EXPECT_EQ(c.fits ? "\"" + folder + program + "\"" : std::string(), std::string(command));
    ExpectSentinelIntact(command, kProgramCommandBytes);
  }
}

struct FailureCase {
  const char* label;
  size_t folderLength;
  DWORD error;
  const char* reason;
};

TEST(FolderFailureText, HoldsTheLongestPathWithTheLongestReasonAndCutsWhatIsLonger) {
  const char notFound[] = "\nНевозможно создать указанную директорию, неизвестный путь";
  const char denied[] = "\nНевозможно создать указанную директорию, нет прав";
  const char plain[] = "\nНевозможно создать указанную директорию";
  const FailureCase cases[] = {
      {"short, not found", 10, ERROR_PATH_NOT_FOUND, notFound},
      {"259, not found (the longest text)", MAX_PATH - 1, ERROR_PATH_NOT_FOUND, notFound},
      {"259, denied", MAX_PATH - 1, ERROR_ACCESS_DENIED, denied},
      {"259, other", MAX_PATH - 1, ERROR_DISK_FULL, plain},
      {"the buffer exactly, not found", kFolderFailureBytes - sizeof(notFound), ERROR_PATH_NOT_FOUND, notFound},
      {"one past the buffer, not found", kFolderFailureBytes - sizeof(notFound) + 1, ERROR_PATH_NOT_FOUND, notFound},
      {"1000, denied", 1000, ERROR_ACCESS_DENIED, denied},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string folder(c.folderLength, 'f');
    char message[kFolderFailureBytes + kSentinelBytes];
    memset(message, kSentinel, sizeof(message));
    FolderFailureText(folder.c_str(), c.error, message);
    std::string whole = folder + c.reason;
    if (whole.size() < size_t(kFolderFailureBytes)) {
      EXPECT_EQ(whole, std::string(message));
    } else {
      EXPECT_EQ(whole.substr(0, kFolderFailureBytes - 1), std::string(message)) << "cut to the buffer";
    }
    ExpectSentinelIntact(message, kFolderFailureBytes);
  }
}

struct ErrorTextCase {
  const char* label;
  size_t textLength;
  size_t pathLength;  // 0: no path
};

// The run's error text: a fixed sentence, a line break and a path. Nothing
// is cut while the whole fits the 1000 bytes, however long the path (a
// link's target may be longer than MAX_PATH); past that, the text is cut
// at the buffer's end and nowhere else.
TEST(WriteErrorText, KeepsThePathsEndUntilTheBufferIsFull) {
  const size_t room = kErrorTextBytes - 1;  // characters the buffer holds
  const size_t sentence = 200;
  const ErrorTextCase cases[] = {
      {"sentence alone", sentence, 0},
      {"sentence alone, the buffer exactly", room, 0},
      {"sentence alone, one past the buffer", room + 1, 0},
      {"a path of 259", sentence, MAX_PATH - 1},
      {"a path longer than MAX_PATH", sentence, 600},
      {"the whole one short of the buffer", sentence, room - sentence - 2},
      {"the whole the buffer exactly", sentence, room - sentence - 1},
      {"the whole one past the buffer", sentence, room - sentence},
      {"a path of 2000", sentence, 2000},
      {"the sentence fills the buffer, a path after it", room, 10},
      {"an empty path", sentence, std::string::npos},
  };
  for (const ErrorTextCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text(c.textLength, 's');
    std::string path;
    bool withPath = c.pathLength != 0;
    if (withPath && c.pathLength != std::string::npos) {
      path = "C:\\" + std::string(c.pathLength - 4, 'p') + "E";  // "E", the path's end
    }
    char buffer[kErrorTextBytes + kSentinelBytes];
    memset(buffer, kSentinel, sizeof(buffer));
    WriteErrorText(buffer, kErrorTextBytes, text.c_str(), withPath ? path.c_str() : NULL);
    std::string whole = withPath ? text + "\n" + path : text;
    EXPECT_EQ(whole.substr(0, room), std::string(buffer));
    if (whole.size() <= room && !path.empty()) {
      EXPECT_EQ('E', buffer[whole.size() - 1]) << "the path's end";
    }
    ExpectSentinelIntact(buffer, kErrorTextBytes);
  }
}

// A caller's text longer than a path (no caller has one) is refused before
// the working copy is filled, and nothing is created.
TEST(EnsureDirectoryPath, RefusesATextLongerThanAPathWithoutTouchingTheDisk) {
  const size_t lengths[] = {MAX_PATH, 2 * MAX_PATH};
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    std::string text = "C:\\vantorel-bounded-" + std::string(length - 20, 'x');
    std::string buffer = text;
    SetLastError(0);
    EXPECT_FALSE(EnsureDirectoryPath(NULL, &buffer[0], false));
    EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), GetLastError());
  }
}

}  // namespace
