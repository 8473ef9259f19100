#include "shell/owner_window.h"

#include <clocale>
#include <cstdlib>

#include "pages/pages.h"
#include "shell/state.h"

const char kOwnerClassName[] = "Installer for Vantorel";
const char kInstallerTitle[] = "Установка приложения Vantorel";

LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      setlocale(LC_ALL, ".ACP");
      HWND page = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(102), window, ModeDlgProc, 0);
      if (!page) {
        // Without its first page the installer would sit invisible in its
        // message loop; say so and let CreateWindowEx fail instead.
        MessageBoxA(NULL, kPageOpenFailedText, kErrorCaption, MB_OK);
        return -1;
      }
      ShowWindow(page, SW_SHOW);
      SetFocus(page);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
    case WM_COMMAND:
      // Ends every thread wherever it is, the worker included; static
      // destructors run. This is the installer's one way out.
      exit(0);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
