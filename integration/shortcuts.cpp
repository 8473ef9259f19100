#include "integration/shortcuts.h"

#include <shlobj.h>

#include <cstring>

#include "integration/installation_record.h"
#include "payload/directory.h"
#include "payload/extract.h"
#include "payload/previous_files.h"
#include "payload/test_end.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"
#include "shell/system_info.h"

namespace {

const char kNoDesktopText[] = "Невозможно определить путь до рабочего стола";
const char kDesktopLinkFailedText[] = "Невозможно создать ярлык на рабочем столе";
const char kNoProgramsText[] = "Невозможно определить путь до панели быстрого запуска";
const char kProgramsLinkFailedText[] = "Невозможно создать ярлык на панели быстрого запуска";
const char kUnspellablePathText[] = "Путь к ярлыку нельзя записать в кодировке Windows (1251)";

// Makes one shortcut below the special folder; false with the text of the
// failing step. A folder so deep that the file name would be cut counts as
// a failed shortcut: saving it under a cut name would leave a stray file.
bool MakeLink(int folderId, bool inMakersFolder, const char* program, char* record, const char* noFolderText,
              const char* linkFailedText) {
  wchar_t linkPath[MAX_PATH];
  if (FAILED(SHGetFolderPathW(NULL, folderId | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, linkPath))) {
    SetErrorText(noFolderText);
    return false;
  }
  bool fits = true;
  if (inMakersFolder) {
    fits = AppendPathW(linkPath, L"\\Orvelstane") == S_OK;
    // An existing folder is used as it is; one that could not be made (or
    // whose name the ANSI code page cannot hold) shows up as a failed save
    // below.
    char folder[MAX_PATH];
    int bytes = 0;
    if (fits && WideToAnsi(linkPath, folder, &bytes)) CreateSharedDirectory(folder);
  }
  fits = fits && AppendPathW(linkPath, L"\\Vantorel.lnk") == S_OK;
  // Converted before the save: the uninstall entry must be able to name
  // every shortcut that is made, or the shortcut would outlive a removal.
  char saved[MAX_PATH];
  int bytes = 0;
  if (fits && !WideToAnsi(linkPath, saved, &bytes)) {
    SetErrorText(kUnspellablePathText);
    return false;
  }
  // A shortcut that is there (an earlier installation's) is kept until the
  // run stands, so that undoing the run puts it back.
  char kept[MAX_PATH];
  KeepResult keeping = fits ? KeepPreviousShortcut(saved, kept) : kCannotKeep;
  if (keeping == kNotRecorded) {
    SetErrorText(kJournalFailedText);
    return false;
  }
  if (keeping != kKept || FAILED(CreateShellLink(linkPath, program, g_installDir, program))) {
    SetErrorText(linkFailedText);
    return false;
  }
  NoteChangeForTest();
  CopyPath(record, saved);
  return true;
}

}  // namespace

bool CreateShortcuts() {
  char program[MAX_PATH];
  // Fits: the install folder leaves room for the program's name
  // (kMaxInstallDirForRegistry).
  JoinPath(program, g_installDir, kProgramFileName);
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
  // The link object's wide interface, given the letters meant: the ANSI one
  // would read the texts in the system's code page.
  wchar_t wideTarget[MAX_PATH];
  wchar_t wideFolder[MAX_PATH];
  wchar_t wideIcon[MAX_PATH];
  if (!Convert1251ToWide(target, wideTarget, MAX_PATH) || !Convert1251ToWide(workingFolder, wideFolder, MAX_PATH) ||
      !Convert1251ToWide(iconFile, wideIcon, MAX_PATH))
    return HRESULT_FROM_WIN32(GetLastError());
  IShellLinkW* link = NULL;
  HRESULT status = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)&link);
  if (FAILED(status)) return status;
  status = link->SetPath(wideTarget);
  if (SUCCEEDED(status)) status = link->SetArguments(NULL);
  if (SUCCEEDED(status)) status = link->SetWorkingDirectory(wideFolder);
  if (SUCCEEDED(status)) status = link->SetIconLocation(wideIcon, 0);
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

bool WideToAnsi(const wchar_t* text, char* out, int* bytes) {
  // A path that does not fit MAX_PATH bytes fails here instead of being
  // cut, and so does a letter 1251 lacks, which would turn into "?", a
  // path to another file.
  *bytes = 0;
  if (!text) {
    out[0] = 0;
    return false;
  }
  if (!ConvertWideTo1251(text, out, MAX_PATH)) return false;
  *bytes = int(std::strlen(out)) + 1;
  return true;
}
