#include "payload/workpath.h"

#include <cstring>

#include "shell/bounded_text.h"

const char kWorkpathFileName[] = "workpath";

namespace {

// The installer's cut (AppendPath): what does not fit a path is cut off.
void Append(char* out, const char* text) { BoundedAppend(out, text, kPathTextBytes); }

}  // namespace

void MakeWorkpathText(const char* installDir, const char* workDir, char* out) {
  size_t installLength = std::strlen(installDir);
  out[0] = 0;
  if (std::strncmp(workDir, installDir, installLength) == 0) {
    Append(out, ".");
    Append(out, workDir + installLength);
  } else {
    Append(out, workDir);
  }
}

void ResolveWorkpathText(const char* installDir, const char* text, char* out) {
  out[0] = 0;
  if (text[0] == '.') {
    Append(out, installDir);
    Append(out, text + 1);
  } else {
    Append(out, text);
  }
}

bool ResolveStoredWorkpath(const char* installDir, const char* text, size_t storedBytes, char* out) {
  out[0] = 0;
  if (storedBytes == 0 || storedBytes > kMaxPathChars) return false;
  // The installer writes no terminator; a zero inside would hide the rest.
  if (std::strlen(text) != storedBytes) return false;
  // ResolveWorkpathText cuts a result that does not fit; a cut folder is
  // not the installation's.
  if (text[0] == '.' && std::strlen(installDir) + storedBytes - 1 > kMaxPathChars) return false;
  ResolveWorkpathText(installDir, text, out);
  return out[0] != 0;
}

bool WorkpathFilePath(const char* installDir, char* out) {
  return BoundedJoin(out, installDir, kWorkpathFileName, kPathTextBytes);
}
