#!/usr/bin/env python3
"""Writes the NSIS script of the peer installer: the benchmark payload's
files, and the same work besides that our installer does in an Install run
(the work data in a folder of its own, the workpath file, both shortcuts for
all users, the uninstall entry in the 64-bit view with the same values, the
file-type keys and the association change notice), so that the two whole
installs compare like for like. Not mirrored: the Users grant on the work
folders (Wine does not keep access lists anyway).

    make_nsis_script.py APPROOT WORKROOT OUT.nsi OUT.exe off|zlib

The install folder is given at run time with /D=; the work folder is the
install folder's sibling "Work". One page, the progress page, which closes
by itself at the end (AutoCloseWindow), so a run with its window shown needs
no user either.
"""

import os
import sys


def nsis_text(text):
    # A quote inside a quoted NSIS string is written $\" (variables such as
    # $INSTDIR stay as they are).
    return text.replace('"', '$\\"')


def main():
    if len(sys.argv) != 6 or sys.argv[5] not in ("off", "zlib"):
        sys.exit("usage: make_nsis_script.py APPROOT WORKROOT OUT.nsi OUT.exe off|zlib")
    app, work, script, exe, compression = sys.argv[1:]
    app, work, exe = os.path.abspath(app), os.path.abspath(work), os.path.abspath(exe)

    lines = [
        "Unicode true",
        'Name "Vantorel"',
        f'OutFile "{exe}"',
        'InstallDir "C:\\NsisBench\\Vantorel"',
        "RequestExecutionLevel admin",
        "SetCompress off" if compression == "off" else "SetCompressor zlib",
        "AutoCloseWindow true",
        "Page instfiles",
        "",
        'Section "Vantorel"',
    ]

    def add_tree(root, target):
        for folder, subfolders, names in os.walk(root):
            subfolders.sort()
            if not names:
                continue
            relative = os.path.relpath(folder, root)
            out = target if relative == "." else target + "\\" + relative.replace("/", "\\")
            lines.append(f'  SetOutPath "{out}"')
            for name in sorted(names):
                lines.append(f'  File "{os.path.join(folder, name)}"')

    add_tree(app, "$INSTDIR")
    add_tree(work, "$INSTDIR\\..\\Work")
    uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel"
    program = "$INSTDIR\\Vantorel.exe"
    open_command = nsis_text(f'"{program}" "%1"')
    lines += [
        '  FileOpen $0 "$INSTDIR\\workpath" w',
        '  FileWrite $0 "$INSTDIR\\..\\Work"',
        "  FileClose $0",
        "  SetShellVarContext all",
        f'  CreateShortCut "$DESKTOP\\Vantorel.lnk" "{program}"',
        '  CreateDirectory "$SMPROGRAMS\\Orvelstane"',
        f'  CreateShortCut "$SMPROGRAMS\\Orvelstane\\Vantorel.lnk" "{program}"',
        "  SetRegView 64",
    ]
    values = [
        ("DisplayIcon", f'"{program}"'),
        ("DisplayName", "Orvelstane Dravenlin"),
        ("DisplayVersion", "1.3"),
        ("AppVersion", "1.3"),
        ("InstallDate", "2024611"),
        ("InstallLocation", "$INSTDIR"),
        ("Publisher", "Orvelstane"),
        ("UninstallString", '"$INSTDIR\\Uninstall.exe"'),
        ("Version", "1.3"),
        ("TableShortcut", "$DESKTOP\\Vantorel.lnk"),
        ("PanelShortcut", "$SMPROGRAMS\\Orvelstane\\Vantorel.lnk"),
    ]
    for name, value in values:
        lines.append(f'  WriteRegStr HKLM "{uninstall}" "{name}" "{nsis_text(value)}"')
    lines += [
        f'  WriteRegDWORD HKLM "{uninstall}" "NoModify" 1',
        f'  WriteRegDWORD HKLM "{uninstall}" "NoRepair" 1',
        '  WriteRegStr HKCR ".qvp" "" "Applications\\Vantorel.exe"',
        '  WriteRegStr HKCR ".qvp" "Content Type" "application/package"',
        '  WriteRegStr HKCR ".qvp" "PerceivedType" "package"',
        '  WriteRegStr HKCR ".qvp\\OpenWithList\\Vantorel.exe" "" ""',
        f'  WriteRegStr HKCR "Applications\\Vantorel.exe\\shell\\open\\command" "" "{open_command}"',
        f'  WriteRegStr HKCR "qvl\\shell\\open\\command" "" "{open_command}"',
        f'  WriteRegStr HKCR "qvl\\DefaultIcon" "" "{program},0"',
        "  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'",
        "SectionEnd",
        "",
    ]
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
