// The texts whose room is proved by their sizes: the quoted command of a
// program start and the message of a folder that cannot be made. Inputs at
// each limit and past it; every output buffer is followed by a sentinel
// that catches a write past its end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "pages/pages.h"
#include "payload/directory.h"

namespace {

const char kSentinel = '#';
const size_t kSentinelBytes = 32;

template <size_t N>
void ExpectSentinelIntact(const char (&buffer)[N], size_t used) {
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
  const std::string program = "\\Vantorel.exe";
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
    EXPECT_EQ(c.fits, QuotedProgramCommand(folder.c_str(), program.c_str(), command));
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
