// What the system is, asked of it: its version and its processor's
// architecture. For the installer and the demo's uninstaller alike.
#pragma once

// The system's major version is 6 (Vista) or more.
bool IsVistaOrLater();

// The system's processor architecture is x64 or IA-64: a 32-bit program on
// 64-bit Windows, which sees x86 from GetSystemInfo, is told the truth only
// by GetNativeSystemInfo; a system without it (XP before SP1) is 32-bit.
bool Is64BitSystem();
