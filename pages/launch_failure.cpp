#include "pages/pages.h"

#include "shell/path_text.h"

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

void StartProgram(HWND page, const char* folder, const char* programName, const char* failureCaption) {
  char path[MAX_PATH];
  UINT result = ERROR_FILE_NOT_FOUND;
  if (CopyPath(path, folder) == S_OK && AppendPath(path, programName) == S_OK) {
    char command[MAX_PATH + 2];
    command[0] = '"';
    lstrcpyA(command + 1, path);
    lstrcatA(command, "\"");
    result = WinExec(command, SW_SHOW);
  }
  if (result <= 31) MessageBoxA(page, LaunchFailureText(result), failureCaption, MB_OK);
}
