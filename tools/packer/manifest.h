// The list of files that an installation of the two roots writes, for the
// uninstaller. One line per file, LF-ended, code page 1251, in container
// order:
//   A\t<path relative to the install folder>    e.g. A\ttools\addr2line.exe
//   W\t<path relative to the work folder>       e.g. W\tworkdir\serviceinfo
#pragma once

#include <string>

#include "tools/packer/tree_scan.h"

std::string ManifestText(const PackedRoot& app, const PackedRoot& work);
