// The one kind of failure of the packer: something about a named file that
// stops the payload from being made. main() prints it as one line,
//   vpack: <path>: <reason>
// and ends with a non-zero exit code.
#pragma once

#include <string>

struct PackError {
  std::string path;    // host path (UTF-8) of the file or folder at fault
  std::string reason;  // a phrase that follows the path
};

// The path as it can be printed on one line: control characters, which a
// Linux name may hold, are shown as \xNN.
std::string PrintablePath(const std::string& path);
