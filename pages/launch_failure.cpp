/*
 * Starts a program from a given folder by a quoted command line, and shows the reason in a message
 * box when that fails.
 */
#include "pages/pages.h"

#include <strsafe.h>

#include "shell/path_text.h"
#include "shell/platform_text.h"

const char* LaunchFailureText(UINT result) {
  switch (result) {
    case ERROR_FILE_NOT_FOUND:
      return "The specified file was not found.";
    case ERROR_PATH_NOT_FOUND:
      return "The specified path was not found.";
    case ERROR_BAD_FORMAT:
      return "The .exe file is invalid.";
  }
  return "The system is out of memory or resources.";
}

bool QuotedProgramCommand(const char* folder, const char* programName, char* command) {
  char path[MAX_PATH];
  // A cut path would start some other program: refused, never cut.
  if (!JoinPath(path, folder, programName)) {
    command[0] = 0;
    return false;
  }
  // Unquoted, a path below "C:\Program Files" could be split at the space and C:\Program.exe tried
  // first.
  return StringCchPrintfA(command, kProgramCommandBytes, "\"%s\"", path) == S_OK;
}

void StartProgram(HWND page, const char* folder, const char* programName, const char* failureCaption) {
  char command[kProgramCommandBytes];
  // Stays when no command could be built, so a refused path is reported as a missing file.
  UINT result = ERROR_FILE_NOT_FOUND;
  if (QuotedProgramCommand(folder, programName, command)) result = WinExec1251(command, SW_SHOW);
  // By WinExec's convention a result above 31 means success.
  if (result <= 31) MessageBox1251(page, LaunchFailureText(result), failureCaption, MB_OK);
}
