// The resource kinds of a program (strings, menus, accelerator tables, dialog
// templates, version information) as plain data, and the one table of them the
// framework looks resources up in. The program defines its table in one place
// and hands it to AfxWinMain (or AfxSetResources).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/win_types.h"

using BYTE = std::uint8_t;

// Window and dialog styles (the values of the earlier platform).
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;
inline constexpr DWORD SS_LEFT = 0x00000000;
inline constexpr DWORD SS_CENTER = 0x00000001;
inline constexpr DWORD SS_ICON = 0x00000003;
inline constexpr DWORD SS_TYPEMASK = 0x0000000F;
inline constexpr DWORD BS_PUSHBUTTON = 0x00000000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;

// Menu item flags.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// Accelerator flags and the virtual keys the program's table uses.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F6 = 0x75;

// Version flags, operating system and file type.
inline constexpr DWORD VS_FF_DEBUG = 0x01;
inline constexpr DWORD VS_FF_PRERELEASE = 0x02;
inline constexpr DWORD VS_FF_PRIVATEBUILD = 0x08;
inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
inline constexpr DWORD VFT_APP = 0x00000001;

// The control identifier of controls nobody addresses.
inline constexpr int IDC_STATIC = -1;

struct StringResource {
  UINT id;
  const char* text;
};

struct MenuItem {
  const char* text;       // with '&' before the mnemonic, '\t' before the shortcut
  UINT id;                // command; 0 for separators and pop-ups
  UINT flags;             // MF_*
  const MenuItem* items;  // the pop-up's items (MF_POPUP only)
  std::size_t item_count;
};

struct MenuResource {
  UINT id;
  const MenuItem* items;
  std::size_t item_count;
};

struct AcceleratorEntry {
  BYTE flags;  // FVIRTKEY | FSHIFT | FCONTROL | FALT
  WORD key;    // virtual key
  WORD command;
};

struct AcceleratorResource {
  UINT id;
  const AcceleratorEntry* entries;
  std::size_t entry_count;
};

// Positions and sizes are in dialog units.
struct DialogControl {
  const char* window_class;  // "STATIC" or "BUTTON"
  const char* text;          // null for an icon
  int id;
  DWORD style;
  int x, y, cx, cy;
  UINT icon = 0;  // the icon resource an SS_ICON control shows
};

struct DialogResource {
  UINT id;
  DWORD style;
  int x, y, cx, cy;
  const char* caption;
  int point_size;
  const char* face_name;
  const DialogControl* controls;
  std::size_t control_count;
};

struct VersionStringEntry {
  const char* key;
  const char* value;
};

struct VersionResource {
  UINT id;
  WORD file_version[4];
  WORD product_version[4];
  DWORD file_flags;
  DWORD file_os;
  DWORD file_type;
  WORD language;   // 0x0409 U.S. English
  WORD code_page;  // 1252
  const VersionStringEntry* strings;
  std::size_t string_count;
};

// An icon as XPM text (the lines of an XPM file's array), drawn by the
// desktop presentation; the Windows build takes its icons from the compiled
// resources instead.
struct IconResource {
  UINT id;
  const char* const* xpm;
};

struct ResourceTable {
  const StringResource* strings;
  std::size_t string_count;
  const MenuResource* menus;
  std::size_t menu_count;
  const AcceleratorResource* accelerators;
  std::size_t accelerator_count;
  const DialogResource* dialogs;
  std::size_t dialog_count;
  const VersionResource* version;
  // The first icon is the program's, every window's icon. A table without
  // icons may leave both out.
  const IconResource* icons = nullptr;
  std::size_t icon_count = 0;

  // Each returns null when the table has no resource of that identifier.
  const char* FindString(UINT id) const;
  const MenuResource* FindMenu(UINT id) const;
  const AcceleratorResource* FindAccelerators(UINT id) const;
  const DialogResource* FindDialog(UINT id) const;
  const IconResource* FindIcon(UINT id) const;
};

// The table the framework looks resources up in (none until one is set).
void AfxSetResources(const ResourceTable* table);
const ResourceTable* AfxGetResources();

// The string resource `id`, or "" when there is none.
const char* AfxLoadString(UINT id);
