// Child program of the bench's code page check: reports in its exit code the
// ANSI code page it runs with, which Wine takes from the Unix locale that
// the program started under. Started by a Windows program, it shows what
// every program that the installer or the driver starts gets.
#include <windows.h>

int main() { return (int)GetACP(); }
