// Resource numbers of Vantorel.exe, shared by its code and its resource script.
#pragma once

#define IDI_VANTOREL_APP 1
#define IDD_VANTOREL_APP 100
#define IDC_APP_FACTS 1001
