// Resource numbers of Uninstall.exe, shared by its code, its resource script
// and the tests that read the embedded list back.
#pragma once

// RCDATA: the list of files that an installation writes (see file_list.h).
#define IDR_FILE_LIST 201
