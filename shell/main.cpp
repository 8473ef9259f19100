// Process entry: platform test, the owner window and the one message loop.
#include <windows.h>

#include "payload/payload_resources.h"
#include "shell/captions.h"
#include "shell/dll_loading.h"
#include "shell/instance_guard.h"
#include "shell/owner_window.h"
#include "shell/platform_text.h"
#include "shell/state.h"
#include "shell/system_info.h"

namespace {

bool IsKeyboardMessage(const MSG& msg) { return msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST; }

// A test build (never the shipped exe) takes the way of systems without
// SetDefaultDllDirectories, so that Wine, which always has it, can show it.
#ifdef VANTOREL_TEST_PRELOAD_ONLY
const bool kAllowDefaultDllDirectories = false;
#else
const bool kAllowDefaultDllDirectories = true;
#endif

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RestrictDllSearch(kAllowDefaultDllDirectories);

  // Two installers at once, or an installer and the uninstaller, would
  // change the same folders side by side. The process holds the guard until
  // it ends (or starts the uninstaller). It guards one session; programs of
  // two users logged on at once are kept apart by the run lock alone.
  if (!TakeInstanceGuard(0)) {
    MessageBox1251(NULL, kAnotherProgramRunsText, kInstallerTitle, MB_OK);
    return 0;
  }

  // The whole payload is read for its checksums (36 MB take some 20 ms,
  // a large payload seconds); the pages need the verdict only when the user
  // goes on to the run.
  StartPayloadCheck();

  g_is64BitOs = Is64BitSystem();
  g_hInstance = instance;

  // The progress page needs its bar class before any page exists. A failure
  // shows later, when that page cannot be created.
  RegisterProgressBarClass();

  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = OwnerWindowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kOwnerClassName;
  if (!RegisterClassEx1251(&windowClass)) return 0;

  // Never shown: the style has no WS_VISIBLE and no frame. Its one bit, 0x20,
  // lies in the low word, which only a control's own class reads (this
  // class reads none), so it does nothing; it is the style the installer
  // has always made its owner window with.
  if (!CreateWindowEx1251(0, kOwnerClassName, kInstallerTitle, 0x20, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, NULL,
                          NULL, instance, NULL))
    return 0;

  // Every key goes to the active page's dialog manager first, as in any
  // Windows dialog: Tab moves between the tab stops, the arrow keys within
  // a group (between the mode radio buttons, marking the one they reach),
  // Enter presses the default button and Escape reaches the page as
  // IDCANCEL. Without it, three of the four actions could not be chosen
  // without a mouse. The wide loop for the Unicode windows: the ANSI one
  // would pass a typed letter through the system's code page, and one it
  // lacks would arrive as "?".
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0)) {
    HWND page = GetActiveWindow();
    if (page && IsKeyboardMessage(msg) && IsDialogMessageW(page, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return (int)msg.wParam;
}
