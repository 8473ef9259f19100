/*
 * Lets a Windows test create and remove Unix symbolic links by leaving request files for a helper
 * outside the test and polling for its answer. Both public calls go through Ask, which turns the
 * Windows paths into Unix ones, writes a request into the folder named by VANTOREL_LINK_REQUESTS
 * and waits for the matching .done file. It then waits until the file attributes agree with what
 * was asked. An empty target marks a request as a removal.
 */
#include "tests/support/unix_links.h"

#include <windows.h>

#include "tests/support/machine.h"
#include "tests/support/wide_text.h"

namespace {

// Each of the two waits in Ask has this limit to itself, so one call may take about 30 seconds
// before it gives up.
const DWORD kAnswerMs = 15000;

// Wine's own: the Unix path of a Windows one, which must exist.
std::string UnixPath(const std::string& path) {
  typedef char*(CDECL * UnixFileNameFn)(LPCWSTR);
  UnixFileNameFn unixFileName =
      (UnixFileNameFn)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
  if (!unixFileName) return std::string();
  char* name = unixFileName(TextToWide(path).c_str());
  if (!name) return std::string();
  std::string unixPath = name;
  // Wine allocates the name on the process heap and leaves it to the caller, so it is freed once
  // copied.
  HeapFree(GetProcessHeap(), 0, name);
  return unixPath;
}

// The Unix path of link, whose folder exists and which itself need not.
std::string UnixLinkPath(const std::string& link) {
  size_t slash = link.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  std::string folder = UnixPath(link.substr(0, slash));
  return folder.empty() ? folder : folder + "/" + TextToUtf8(link.substr(slash + 1));
}

bool ShowsAsLink(const std::string& path) {
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a link.
  DWORD attributes = GetFileAttributesW(TextToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

PlantResult Ask(const std::string& link, const std::string& target, std::string* problem) {
  WCHAR requests[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"VANTOREL_LINK_REQUESTS", requests, MAX_PATH);
  // The length is 0 when the variable is unset and at least MAX_PATH when the value does not fit.
  if (length == 0 || length >= MAX_PATH) {
    *problem = "no link planter: run through tests/support/with_unix_links.sh";
    return kNoPlanter;
  }
  std::string unixLink = UnixLinkPath(link);
  std::string unixTarget = target.empty() ? std::string() : UnixPath(target);
  // A target that has no Unix path must stop here: its empty second line would turn the request
  // into a removal.
  if (unixLink.empty() || (!target.empty() && unixTarget.empty())) {
    *problem = "no Unix path for " + link + (target.empty() ? "" : " or " + target);
    return kNotPlanted;
  }
  static unsigned serial;
  char name[64];
  // The process id keeps test programs apart and the serial keeps the calls of one apart:
  // "\1234-1", then "\1234-2".
  wsprintfA(name, "\\%lu-%u", GetCurrentProcessId(), ++serial);
  std::string base = WideToText(requests) + name;
  std::string request = unixLink + "\n" + unixTarget + "\n";
  HANDLE file = CreateFileW(TextToWide(base + ".part").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written = 0;
  bool whole = file != INVALID_HANDLE_VALUE && WriteFile(file, request.data(), DWORD(request.size()), &written, NULL) &&
               written == request.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // Whole before the planter can see it.
  if (!whole || !MoveFileW(TextToWide(base + ".part").c_str(), TextToWide(base + ".request").c_str())) {
    *problem = "cannot write the request " + base;
    return kNotPlanted;
  }
  std::string done = base + ".done";
  for (DWORD start = GetTickCount(); !FileExists(done); Sleep(20))
    if (GetTickCount() - start > kAnswerMs) {
      *problem = "no answer from the link planter for " + link;
      return kNotPlanted;
    }
  HANDLE answer = CreateFileW(TextToWide(done).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  char text[512] = "";
  DWORD got = 0;
  if (answer != INVALID_HANDLE_VALUE) {
    ReadFile(answer, text, sizeof text - 1, &got, NULL);
    CloseHandle(answer);
  }
  // At most 511 bytes were read, so the terminator fits. An answer that could not be opened leaves
  // the text empty, which fails the comparison below.
  text[got] = 0;
  DeleteFileW(TextToWide(done).c_str());
  if (std::string(text) != "ok\n") {
    *problem = "the link planter answers for " + link + ": " + text;
    return kNotPlanted;
  }
  // The link as the Windows side sees it: there, or gone.
  for (DWORD start = GetTickCount(); ShowsAsLink(link) != !target.empty(); Sleep(20))
    if (GetTickCount() - start > kAnswerMs) {
      *problem = link + (target.empty() ? " still shows as a reparse point" : " does not show as a reparse point");
      return kNotPlanted;
    }
  return kPlanted;
}

}  // namespace

PlantResult PlantUnixLink(const std::string& link, const std::string& target, std::string* problem) {
  return Ask(link, target, problem);
}

PlantResult TakeAwayUnixLink(const std::string& link, std::string* problem) { return Ask(link, "", problem); }
