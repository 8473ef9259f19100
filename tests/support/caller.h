// Where a test's helper was called from. A helper that checks takes
// `Caller at = {}` as its last parameter, so that every call stays as it is,
// and names at.file and at.line when it fails (GoogleTest:
// testing::ScopedTrace trace(at.file, at.line, "called here")): a failing
// case of a table then names the line that checked it, not the helper's own.
#pragma once

struct Caller {
  // The defaults are taken where the helper is called.
  Caller(const char* file = __builtin_FILE(), int line = __builtin_LINE()) : file(file), line(line) {}
  const char* file;
  int line;
};
