// The program's resources as plain data, read two ways: from the C++ tables
// the other presentations draw from (app/resources.cpp), and from the
// resources windres compiled into this program (app/telvane.rc), as the
// system loads them. The tests compare the two, kind by kind. Neither the
// framework's words nor the system's appear here: the two readers each
// include only their own (the framework's names are the system's).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace telvane::test {

struct MenuEntry {
  std::string text;
  unsigned id = 0;
  unsigned flags = 0;  // separator, greyed, disabled, pop-up, as MF_* of both
  std::vector<MenuEntry> items;
};

struct AcceleratorImage {
  unsigned flags, key, command;
};

struct ControlImage {
  std::string window_class;  // upper case: STATIC, BUTTON
  std::string text;          // for an icon: "icon N"
  int id;
  std::uint32_t style;
  int x, y, cx, cy;
};

struct DialogImage {
  std::uint32_t style;
  int x, y, cx, cy;
  std::string caption;
  int point_size;
  std::string face_name;
  std::vector<ControlImage> controls;
};

struct VersionImage {
  std::uint16_t file_version[4];
  std::uint16_t product_version[4];
  std::uint32_t flags, os, type;
  std::uint16_t language, code_page;
  std::vector<std::pair<std::string, std::string>> strings;
};

struct ResourcesImage {
  std::map<unsigned, std::string> strings;
  std::map<unsigned, std::vector<MenuEntry>> menus;
  std::map<unsigned, std::vector<AcceleratorImage>> accelerators;
  std::map<unsigned, DialogImage> dialogs;
  VersionImage version;
  // Icons as the lines of their XPM text, the first the program's: from the
  // tables only (the program file holds them as images, compared pixel by
  // pixel with these).
  std::vector<std::pair<unsigned, std::vector<std::string>>> icons;
};

// The two readings.
ResourcesImage FromTables();
ResourcesImage FromProgramFile();

// Each kind as lines of text, one item a line, so that a difference shows
// as the lines that differ.
std::string Describe(const std::map<unsigned, std::string>& strings);
std::string Describe(const std::map<unsigned, std::vector<MenuEntry>>& menus);
std::string Describe(const std::map<unsigned, std::vector<AcceleratorImage>>& tables);
std::string Describe(const std::map<unsigned, DialogImage>& dialogs);
std::string Describe(const VersionImage& version);

}  // namespace telvane::test
