// Splits a command line into its parts: a part in double quotes loses its
// quotes and may hold blanks; any other part ends at a blank. Backslashes are
// plain characters (Windows paths never contain quotes, and the programs
// here are given nothing but paths and switches). The first part is the
// program itself.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitCommandLine(const char* commandLine);

// This program's command line in 1251; empty when 1251 cannot hold it (a
// name the code page lacks), which no path of an installation has.
std::string OwnCommandLine();
