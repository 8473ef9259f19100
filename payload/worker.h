// The installation run on its own thread: both payload containers written,
// the workpath file, and in Install mode the shortcuts and registry entries.
// Reports through g_workerSucceeded, g_errorText and ID_WORKER_DONE.
#pragma once

#include <windows.h>

DWORD WINAPI InstallWorker(LPVOID);
