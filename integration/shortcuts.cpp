#include "integration/shortcuts.h"

#include <shlobj.h>

#include "payload/directory.h"
#include "shell/path_text.h"
#include "shell/state.h"

namespace {

const char kNoDesktopText[] = "Невозможно определить путь до рабочего стола";
const char kDesktopLinkFailedText[] = "Невозможно создать ярлык на рабочем столе";
const char kNoProgramsText[] = "Невозможно определить путь до панели быстрого запуска";
const char kProgramsLinkFailedText[] = "Невозможно создать ярлык на панели быстрого запуска";

void RecordLink(char* record, const wchar_t* linkPath) {
  int bytes = 0;
  char* text = WideToAnsi(linkPath, &bytes);
  CopyPath(record, text);
  delete[] text;
}

// Makes one shortcut below the special folder; false with the text of the
// failing step. A folder so deep that the file name would be cut counts as
// a failed shortcut: saving it under a cut name would leave a stray file.
bool MakeLink(int folderId, bool inMakersFolder, const char* program, char* record, const char* noFolderText,
              const char* linkFailedText) {
  wchar_t linkPath[MAX_PATH];
  if (FAILED(SHGetFolderPathW(NULL, folderId | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, linkPath))) {
    CopyPath(g_errorText, noFolderText);
    return false;
  }
  bool fits = true;
  if (inMakersFolder) {
    fits = AppendPathW(linkPath, L"\\Orvelstane") == S_OK;
    if (fits) {
      int bytes = 0;
      char* folder = WideToAnsi(linkPath, &bytes);
      // An existing folder is used as it is; one that could not be made
      // shows up as a failed save below.
      CreateSharedDirectory(folder);
      delete[] folder;
    }
  }
  fits = fits && AppendPathW(linkPath, L"\\Vantorel.lnk") == S_OK;
  if (!fits || FAILED(CreateShellLink(linkPath, program, g_installDir, program))) {
    CopyPath(g_errorText, linkFailedText);
    return false;
  }
  RecordLink(record, linkPath);
  return true;
}

}  // namespace

bool CreateShortcuts() {
  char program[MAX_PATH];
  CopyPath(program, g_installDir);
  AppendPath(program, "\\Vantorel.exe");
  bool result = true;
  if (g_wantDesktopLink &&
      !MakeLink(CSIDL_COMMON_DESKTOPDIRECTORY, false, program, g_desktopLinkPath, kNoDesktopText,
                kDesktopLinkFailedText))
    result = false;
  if (g_wantProgramsLink &&
      !MakeLink(CSIDL_COMMON_PROGRAMS, IsVistaOrLater(), program, g_programsLinkPath, kNoProgramsText,
                kProgramsLinkFailedText))
    result = false;
  return result;
}

HRESULT CreateShellLink(const wchar_t* linkPath, const char* target, const char* workingFolder,
                        const char* iconFile) {
  IShellLinkA* link = NULL;
  HRESULT status = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link);
  if (FAILED(status)) return status;
  status = link->SetPath(target);
  if (SUCCEEDED(status)) status = link->SetArguments(NULL);
  if (SUCCEEDED(status)) status = link->SetWorkingDirectory(workingFolder);
  if (SUCCEEDED(status)) status = link->SetIconLocation(iconFile, 0);
  if (SUCCEEDED(status)) status = link->SetHotkey(0);
  if (SUCCEEDED(status)) status = link->SetShowCmd(SW_SHOWNORMAL);
  if (SUCCEEDED(status)) {
    IPersistFile* file = NULL;
    status = link->QueryInterface(IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(status)) {
      status = file->Save(linkPath, TRUE);
      file->Release();
    }
  }
  link->Release();
  return status;
}

char* WideToAnsi(const wchar_t* text, int* bytes) {
  *bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL);
  // A failed size query gives 0; the text still needs room for its
  // terminator, or writing it would run past the allocation.
  char* result = new char[*bytes > 0 ? *bytes : 1];
  result[0] = 0;
  *bytes = *bytes > 0 ? WideCharToMultiByte(CP_ACP, 0, text, -1, result, *bytes, NULL, NULL) : 0;
  return result;
}
