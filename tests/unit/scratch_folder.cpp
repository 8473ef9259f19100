/*
 * Formats a scratch folder's path as text, cut at 63 characters.
 */
#include "scratch_folder.h"

#include <windows.h>

#include <stdio.h>

std::string ScratchFolderPath(const char* tag) {
  char name[64];
  snprintf(name, sizeof name, "C:\\vantorel_%s_%lu", tag, GetCurrentProcessId());
  return name;
}

