// The three wizard pages, each a modeless dialog with one procedure, and
// what they share.
#pragma once

#include <windows.h>

#include "shell/captions.h"

INT_PTR CALLBACK ModeDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FolderDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProgressDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The English text for a WinExec result of 31 or less.
const char* LaunchFailureText(UINT result);

// The command that StartProgram gives WinExec: the path "<folder>\<programName>"
// (at most MAX_PATH - 1 characters) in quotes, into a buffer of
// kProgramCommandBytes. False, with an empty command, when the path does not
// fit.
const int kProgramCommandBytes = MAX_PATH + 2;
bool QuotedProgramCommand(const char* folder, const char* programName, char* command);

// Starts "<folder>\<programName>" with WinExec, the path in quotes; on failure
// shows the launch-failure text under the caption. A path that would not fit
// its buffer is never started cut: it counts as a missing file.
void StartProgram(HWND page, const char* folder, const char* programName, const char* failureCaption);

// Remove when installDir holds no Uninstall.exe: asks (Да/Нет, under
// caption) and removes what the installation's record names, recorded as a
// Remove in the run journal (a Remove ended by force is finished so); tells
// what stayed.
void RemoveWithoutUninstaller(HWND page, const char* installDir, const char* caption);

// Creates the next page from its template, owned by this page, hides this
// page and shows the new one; this page is kept, without its area, for
// "< Назад" (ReturnToOwnerPage). When the page cannot be created this page
// stays shown and the user is told; returns false then.
bool OpenNextPage(HWND page, int templateId, DLGPROC procedure);

// Creates the progress page, owned by the owner window, hides this page,
// destroys the pages before it, this one among them, and then shows the
// new one: the caller must not touch its page afterwards. When the page cannot be
// created this page stays shown and the user is told; returns false then.
bool OpenProgressPage(HWND page);

// "< Назад": hides this page, shows the page that opened it where it stood,
// with its choices and focus as they were, and destroys this page.
void ReturnToOwnerPage(HWND page);

// Shows why the pages cannot go on with the chosen folders, under
// "Ошибка". A damaged installer then ends: no other choice would mend it.
void RefuseToGoOn(HWND page, const char* problem);

// Returns once the payload's check has its verdict, at once when it has.
// Meanwhile the page is disabled and its thread handles every message, so
// that the page repaints and answers while a large payload is read from
// slow media. Every page that needs the verdict (LoadPayload) calls it
// first.
void AwaitPayloadVerdict(HWND page);

// Before the first page: a run that was ended by force is undone, or
// finished when it had stood, and the user is told in a line (owner: the
// box's owner). An unfinished Remove is only told of: the user finishes it
// by choosing Remove again.
void SettleRunAtStart(HWND owner);
// A Remove was begun and not finished: its install folder into installDir
// (MAX_PATH bytes).
bool RemoveUnfinished(char* installDir);

// Answers a page's WM_CLOSE: the request climbs to the owner window, which
// ends the process.
void ForwardClose(HWND page);
