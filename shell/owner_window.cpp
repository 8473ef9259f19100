#include "shell/owner_window.h"

#include <clocale>
#include <cstdlib>

#include "pages/wizard.h"
#include "shell/state.h"

const char kOwnerClassName[] = "Installer for Vantorel";

LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The runtime reads texts in the code page they are written in, as
      // the platform does through shell/platform_text.h: on a system set
      // to 1251 this is the ".ACP" locale, elsewhere the same language
      // with 1251 in place of the system's code page.
      setlocale(LC_ALL, ".1251");
      // Without its first page the installer would sit invisible in its
      // message loop; the user has been told, and CreateWindowEx fails.
      if (!OpenFirstPage(window)) return -1;
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      // While a run is under way a close is a cancel, which the progress
      // page asks about and rolls back; only after it does the page's own
      // close come back here.
      if (g_workerRunning) {
        SendMessageA(g_progressDlg, WM_CLOSE, 0, 0);
        return 0;
      }
      // fall through
    case WM_COMMAND:
      // Ends every thread wherever it is, the worker included; static
      // destructors run. This is the installer's one way out.
      exit(0);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
