/*
 * Cuts a command line into parts in one forward scan and fetches this process's own line for it.
 */
#include "demo/common/command_line.h"

#include "shell/platform_text.h"

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> parts;
  const char* at = commandLine;
  for (;;) {
    while (*at == ' ' || *at == '\t') ++at;
    if (!*at) break;
    std::string part;
    if (*at == '"') {
      ++at;
      while (*at && *at != '"') part.push_back(*at++);
      // The closing quote ends the part even without a blank: "a b"c gives a b, then c.
      if (*at == '"') ++at;
    } else {
      while (*at && *at != ' ' && *at != '\t') part.push_back(*at++);
    }
    parts.push_back(part);
  }
  return parts;
}

std::string OwnCommandLine() {
  // Windows caps a command line at 32767 characters.
  static char line[32768];
  GetCommandLine1251(line, sizeof line);
  return line;
}
