/*
 * Prints findings to stderr; the problems alone decide the result, so a run with only warnings
 * still returns true.
 */
#include "tools/packer/pack_error.h"

#include <cstdio>

std::string PrintablePath(const std::string& path) {
  std::string out;
  // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped. A
  // newline becomes \x0a and cannot split the message.
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += char(c);
    }
  }
  return out;
}

bool ReportFindings(const Findings& findings, bool withWarnings) {
  if (withWarnings)
    for (const PackError& warning : findings.warnings)
      std::fprintf(stderr, "vpack: warning: %s: %s\n", PrintablePath(warning.path).c_str(), warning.reason.c_str());
  for (const PackError& problem : findings.problems)
    std::fprintf(stderr, "vpack: %s: %s\n", PrintablePath(problem.path).c_str(), problem.reason.c_str());
  size_t n = findings.problems.size();
  if (n == 0) return true;
  std::fprintf(stderr, "vpack: %zu %s; nothing was written\n", n, n == 1 ? "problem" : "problems");
  return false;
}
