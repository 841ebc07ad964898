// The identifiers of the program's own resources. Plain #defines, so that
// the resource compiler reads this header too: app/telvane.rc, the Windows
// build's compiled resources, names the same numbers as app/resources.cpp.
#pragma once

#include "framework/command_ids.h"

// Menu, accelerators, icon and document-template string of the main frame.
#define IDR_MAINFRAME 2
// The about box and the progress window.
#define IDD_ABOUTBOX 100
#define IDD_WAITDLG 102
// The window shown while the run waits for a data source another program
// holds.
#define IDD_SOURCEWAITDLG 103
// The progress window's text (addressed by nothing), the source wait's (set
// to the run's words).
#define IDC_WAITTEXT 1000
#define IDC_SOURCEWAITTEXT 1001
// The version information (the system's headers give it the same number).
#define VS_VERSION_INFO 1
