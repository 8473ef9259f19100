// The packer's failures: something about a named file that stops the
// payload from being made. A check of the folders gathers every problem it
// finds before any output is begun; a failure after that (an output that
// cannot be written, a file that changed) is thrown. Each is printed as one
// line,
//   vpack: <path>: <reason>
// and the run ends with a non-zero exit code.
#pragma once

#include <string>
#include <vector>

struct PackError {
  std::string path;    // host path (UTF-8) of the file or folder at fault
  std::string reason;  // a phrase that follows the path
};

// What a check of the folders found. A warning stops nothing.
struct Findings {
  std::vector<PackError> problems;
  std::vector<PackError> warnings;
};

// The path as it can be printed on one line: control characters, which a
// Linux name may hold, are shown as \xNN.
std::string PrintablePath(const std::string& path);

// Prints the warnings (when asked), then every problem, one line each, and
// a last line with the number of problems; true when there were none.
bool ReportFindings(const Findings& findings, bool withWarnings);
