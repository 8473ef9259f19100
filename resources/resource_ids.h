// The numbers of the installer's resources and of its pages' controls, for
// the resource scripts and for every program that finds one of them: the
// pages, the extraction, the benchmark and the tests. Plain #defines only, so
// that windres reads it as well as C++ on the Windows and the host side. The
// numbers stay as they are: a program outside the installer (the end-to-end
// driver, any tool that works the pages) finds a page and its controls by
// number. The same number is a different control on another page (1021 to
// 1023), so every name says its page.
#ifndef VANTOREL_RESOURCE_IDS_H
#define VANTOREL_RESOURCE_IDS_H

// The three pages' dialog templates.
#define IDD_MODE_PAGE 102
#define IDD_FOLDER_PAGE 106
#define IDD_PROGRESS_PAGE 107

// The exe's icon.
#define IDI_INSTALLER 104

// The payload: the program's container (for the install folder), the work
// data's container (for the work folder), and the checksums of both.
#define IDR_PAYLOAD_PROGRAM 109
#define IDR_PAYLOAD_WORK 110
#define IDR_PAYLOAD_SUMS 111

// Texts that nothing reads or changes.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Mode page (IDD_MODE_PAGE).
#define IDC_MODE_INSTALL 1003
#define IDC_MODE_RUN 1004
#define IDC_MODE_REPAIR 1005
#define IDC_MODE_WELCOME 1006
#define IDC_MODE_REMOVE 1007
#define IDC_MODE_GROUP 1011
#define IDC_MODE_CANCEL 1031
#define IDC_MODE_NEXT 1032

// Folder page (IDD_FOLDER_PAGE).
#define IDC_FOLDER_BACK 3
#define IDC_FOLDER_INSTALL_BROWSE 1014
#define IDC_FOLDER_INSTALL_EDIT 1015
#define IDC_FOLDER_INSTALL_LABEL 1016
#define IDC_FOLDER_HEADING 1017
#define IDC_FOLDER_GROUP 1018
#define IDC_FOLDER_DESKTOP_LINK 1019
#define IDC_FOLDER_PROGRAMS_LINK 1020
#define IDC_FOLDER_WORK_LABEL 1021
#define IDC_FOLDER_WORK_BROWSE 1022
#define IDC_FOLDER_WORK_EDIT 1023
#define IDC_FOLDER_CANCEL 1029
#define IDC_FOLDER_NEXT 1030

// Progress page (IDD_PROGRESS_PAGE).
#define IDC_PROGRESS_FILES_BAR 1021
#define IDC_PROGRESS_START_APP 1022
#define IDC_PROGRESS_HEADING 1023
#define IDC_PROGRESS_FILES_LABEL 1024
#define IDC_PROGRESS_FILE_PATH 1025
#define IDC_PROGRESS_GROUP 1026
#define IDC_PROGRESS_FILE_BAR 1027
#define IDC_PROGRESS_BUTTON 1028

#endif
