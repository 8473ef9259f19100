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
//   - Every run writes the same facts as "key=value" lines (code page 1251)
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
#include "shell/path_text.h"
#include "shell/platform_text.h"

namespace {

const char kVersion[] = "1.3";

struct AppFacts {
  char installDir[kPathTextBytes];
  char workpathText[kPathTextBytes];
  char workDir[kPathTextBytes];
  char serviceInfoPath[kPathTextBytes];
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
  std::vector<std::string> parts = SplitCommandLine(OwnCommandLine().c_str());
  for (size_t i = 1; i < parts.size(); ++i) {
    if (SameNames1251(parts[i].c_str(), "/exit")) {
      *exitAfterReport = true;
    } else if (openedFile->empty() && !parts[i].empty()) {
      *openedFile = parts[i];
    }
  }
  char value[8];
  if (GetEnvironmentVariable1251("VANTOREL_APP_EXIT", value, sizeof(value)) > 0) *exitAfterReport = true;
}

// Splits the first two lines of serviceinfo (ended by CR LF, or LF alone).
void ReadServiceInfo(AppFacts* facts) {
  HANDLE file = CreateFile1251(facts->serviceInfoPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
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
  char exePath[kPathTextBytes];
  DWORD length = GetModuleFileName1251(NULL, exePath, sizeof(exePath));
  if (length == 0 || length >= sizeof(exePath)) exePath[0] = 0;
  ParentFolder(exePath, facts->installDir);

  facts->workpathText[0] = 0;
  facts->workDir[0] = 0;
  facts->serviceInfoPath[0] = 0;
  if (!ReadWorkFolder(facts->installDir, facts->workDir, facts->workpathText)) {
    NoteMissing(facts, "workpath not found or unusable");
    return;
  }
  if (GetFileAttributes1251(facts->workDir) == INVALID_FILE_ATTRIBUTES) {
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
  char path[kPathTextBytes];
  DWORD length = GetEnvironmentVariable1251("VANTOREL_APP_REPORT", path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) {
    char temp[kPathTextBytes];
    length = GetTempPath1251(sizeof(temp), temp);
    if (length == 0 || length >= sizeof(temp) || !JoinPath(path, temp, "vantorel_app_ran.txt"))
      return;
  }
  std::string report = std::string("version=") + kVersion + "\r\n";
  report += std::string("install_dir=") + facts.installDir + "\r\n";
  report += std::string("workpath=") + facts.workpathText + "\r\n";
  report += std::string("work_dir=") + facts.workDir + "\r\n";
  report += std::string("serviceinfo=") + facts.serviceInfoPath + "\r\n";
  report += "host_line_1=" + facts.hostLine1 + "\r\n";
  report += "host_line_2=" + facts.hostLine2 + "\r\n";
  report += "file=" + facts.openedFile + "\r\n";
  report += "status=" + (facts.missing.empty() ? std::string("complete") : facts.missing) + "\r\n";
  // Written beside the report and then moved over it, so that a reader
  // polling for the report never meets it half written or still held open.
  char partial[kPathTextBytes];
  if (CopyPath(partial, path) != S_OK || AppendPath(partial, ".part") != S_OK) return;
  HANDLE out = CreateFile1251(partial, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  BOOL wrote = WriteFile(out, report.data(), DWORD(report.size()), &written, NULL) && written == report.size();
  CloseHandle(out);
  if (!wrote || !MoveFileEx1251(partial, path, MOVEFILE_REPLACE_EXISTING)) DeleteFile1251(partial);
}

INT_PTR CALLBACK AppDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const std::string* text = reinterpret_cast<const std::string*>(lParam);
      SetDlgItemText1251(dialog, IDC_APP_FACTS, text->c_str());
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
    HWND dialog = CreateDialogParam1251(instance, IDD_VANTOREL_APP, NULL, AppDlgProc, reinterpret_cast<LPARAM>(&text));
    if (!dialog) return 2;
    DestroyWindow(dialog);
  } else {
    DialogBoxParam1251(instance, IDD_VANTOREL_APP, NULL, AppDlgProc, reinterpret_cast<LPARAM>(&text));
  }
  return facts.missing.empty() ? 0 : 1;
}
