// Vantorel.exe, the demo application of the installer's payload. It shows
// what an installation must have given it, so that a glance (or a test) tells
// whether the installation is complete and usable:
//   - its version, 1.3;
//   - its install folder: the folder of its own exe;
//   - the work folder, found through the "workpath" file in the install folder;
//   - the two host lines of "workdir\serviceinfo" beneath the work folder;
//   - the file it was asked to open: the first argument (the "%1" of the
//     .qvp association), quotes removed.
//
// For tests:
//   - Every run writes the same facts as "key=value" lines (ANSI code page)
//     into the file named by the environment variable VANTOREL_APP_REPORT, or,
//     when that is not set, into %TEMP%\vantorel_app_ran.txt.
//   - The switch /exit (anywhere on the command line), or a non-empty
//     environment variable VANTOREL_APP_EXIT, closes the window right after
//     the report is written, so that a test leaves nothing running.
//   - Exit code: 0 when everything above was found, 1 when something is
//     missing (the report's "status" line says what), 2 when the window
//     could not be made.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo/app/app_resources.h"
#include "demo/common/command_line.h"
#include "demo/common/install_paths.h"

namespace {

const char kVersion[] = "1.3";

struct AppFacts {
  char installDir[kPathCapacity];
  char workpathText[kPathCapacity];
  char workDir[kPathCapacity];
  char serviceInfoPath[kPathCapacity];
  std::string hostLine1;
  std::string hostLine2;
  std::string openedFile;
  std::string missing;  // empty when the installation is complete
};

void NoteMissing(AppFacts* facts, const char* what) {
  if (!facts->missing.empty()) facts->missing += "; ";
  facts->missing += what;
}

// The first argument that is not a switch is the file to open. A path never
// begins with "/", so switches and file names cannot be confused.
void ParseCommandLine(std::string* openedFile, bool* exitAfterReport) {
  std::vector<std::string> parts = SplitCommandLine(GetCommandLineA());
  for (size_t i = 1; i < parts.size(); ++i) {
    if (lstrcmpiA(parts[i].c_str(), "/exit") == 0) {
      *exitAfterReport = true;
    } else if (openedFile->empty() && !parts[i].empty()) {
      *openedFile = parts[i];
    }
  }
  char value[8];
  if (GetEnvironmentVariableA("VANTOREL_APP_EXIT", value, sizeof(value)) > 0) *exitAfterReport = true;
}

// Splits the first two lines of serviceinfo (ended by CR LF, or LF alone).
void ReadServiceInfo(AppFacts* facts) {
  HANDLE file = CreateFileA(facts->serviceInfoPath, GENERIC_READ, FILE_SHARE_READ, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    NoteMissing(facts, "serviceinfo not found");
    return;
  }
  char text[4096];
  DWORD got = 0;
  if (!ReadFile(file, text, sizeof(text) - 1, &got, NULL)) got = 0;
  CloseHandle(file);
  text[got] = 0;

  std::string* lines[2] = {&facts->hostLine1, &facts->hostLine2};
  const char* at = text;
  for (int i = 0; i < 2 && *at; ++i) {
    const char* end = std::strchr(at, '\n');
    if (!end) end = at + std::strlen(at);
    size_t length = static_cast<size_t>(end - at);
    if (length > 0 && at[length - 1] == '\r') --length;
    lines[i]->assign(at, length);
    at = *end ? end + 1 : end;
  }
  if (facts->hostLine1.compare(0, 14, "serviceinfo = ") != 0 || facts->hostLine1.size() == 14)
    NoteMissing(facts, "serviceinfo has no update host line");
  if (facts->hostLine2.compare(0, 12, "sitesinfo = ") != 0 || facts->hostLine2.size() == 12)
    NoteMissing(facts, "serviceinfo has no site host line");
}

void GatherFacts(AppFacts* facts) {
  char exePath[kPathCapacity];
  DWORD length = GetModuleFileNameA(NULL, exePath, sizeof(exePath));
  if (length == 0 || length >= sizeof(exePath)) exePath[0] = 0;
  ParentFolder(exePath, facts->installDir);

  facts->workpathText[0] = 0;
  facts->workDir[0] = 0;
  facts->serviceInfoPath[0] = 0;
  if (!ReadWorkFolder(facts->installDir, facts->workDir, facts->workpathText)) {
    NoteMissing(facts, "workpath not found or unusable");
    return;
  }
  if (GetFileAttributesA(facts->workDir) == INVALID_FILE_ATTRIBUTES) {
    NoteMissing(facts, "work folder not found");
  }
  if (!JoinPath(facts->serviceInfoPath, facts->workDir, "workdir\\serviceinfo")) {
    NoteMissing(facts, "serviceinfo path too long");
    return;
  }
  ReadServiceInfo(facts);
}

std::string ShownText(const AppFacts& facts) {
  std::string text = "Vantorel, версия ";
  text += kVersion;
  text += "\r\n\r\nПапка программы: ";
  text += facts.installDir;
  text += "\r\nРабочая папка: ";
  text += facts.workDir[0] ? facts.workDir : "не найдена (нет файла workpath)";
  text += "\r\n\r\nНастройки служб (";
  text += facts.serviceInfoPath[0] ? facts.serviceInfoPath : "serviceinfo";
  text += "):\r\n  ";
  text += facts.hostLine1.empty() ? "нет строки serviceinfo" : facts.hostLine1;
  text += "\r\n  ";
  text += facts.hostLine2.empty() ? "нет строки sitesinfo" : facts.hostLine2;
  text += "\r\n\r\nОткрытый файл: ";
  text += facts.openedFile.empty() ? "нет" : facts.openedFile;
  if (!facts.missing.empty()) {
    text += "\r\n\r\nУстановка неполная.";
  }
  return text;
}

void WriteReport(const AppFacts& facts) {
  char path[kPathCapacity];
  DWORD length = GetEnvironmentVariableA("VANTOREL_APP_REPORT", path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) {
    char temp[kPathCapacity];
    length = GetTempPathA(sizeof(temp), temp);
    if (length == 0 || length >= sizeof(temp) || !JoinPath(path, temp, "vantorel_app_ran.txt"))
      return;
  }
  FILE* out = std::fopen(path, "wb");
  if (!out) return;
  std::fprintf(out, "version=%s\r\n", kVersion);
  std::fprintf(out, "install_dir=%s\r\n", facts.installDir);
  std::fprintf(out, "workpath=%s\r\n", facts.workpathText);
  std::fprintf(out, "work_dir=%s\r\n", facts.workDir);
  std::fprintf(out, "serviceinfo=%s\r\n", facts.serviceInfoPath);
  std::fprintf(out, "host_line_1=%s\r\n", facts.hostLine1.c_str());
  std::fprintf(out, "host_line_2=%s\r\n", facts.hostLine2.c_str());
  std::fprintf(out, "file=%s\r\n", facts.openedFile.c_str());
  std::fprintf(out, "status=%s\r\n", facts.missing.empty() ? "complete" : facts.missing.c_str());
  std::fclose(out);
}

INT_PTR CALLBACK AppDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const std::string* text = reinterpret_cast<const std::string*>(lParam);
      SetDlgItemTextA(dialog, IDC_APP_FACTS, text->c_str());
      HINSTANCE instance = GetModuleHandleA(NULL);
      HICON big = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_VANTOREL_APP), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
      HICON small = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_VANTOREL_APP), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
      if (big) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
      if (small) SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
      // The default focus, the text field, would select all its text.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  AppFacts facts;
  bool exitAfterReport = false;
  ParseCommandLine(&facts.openedFile, &exitAfterReport);
  GatherFacts(&facts);
  std::string text = ShownText(facts);
  WriteReport(facts);

  if (exitAfterReport) {
    // Still build the window once, so that a run with /exit also proves the
    // dialog can be made; a template that fails ends with exit code 2.
    HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_VANTOREL_APP), NULL, AppDlgProc,
                                     reinterpret_cast<LPARAM>(&text));
    if (!dialog) return 2;
    DestroyWindow(dialog);
  } else {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_VANTOREL_APP), NULL, AppDlgProc,
                    reinterpret_cast<LPARAM>(&text));
  }
  return facts.missing.empty() ? 0 : 1;
}
