// The identifiers of the program's own resources.
#pragma once

#include "platform/command_ids.h"
#include "platform/win_types.h"

// Menu, accelerators, icon and document-template string of the main frame.
inline constexpr UINT IDR_MAINFRAME = 2;
// The about box and the progress window.
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_WAITDLG = 102;
// The progress window's text (addressed by nothing).
inline constexpr int IDC_WAITTEXT = 1000;
// The version information.
inline constexpr UINT VS_VERSION_INFO = 1;
