// The resources' descriptions as lines, for comparing and for showing the
// lines that differ.
#include "tests/win32/resource_image.h"

#include <cstdio>
#include <sstream>

namespace telvane::test {

namespace {

// Texts quoted, their control characters escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // The unsigned type keeps bytes from 0x80 up out of the control-character test. As a signed
  // char, the 0xC3 of a UTF-8 letter would be negative, count as below 0x20 and be escaped; here
  // it passes through unchanged.
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == '"' || c == '\\') {
      // A quote becomes \x22 and a backslash \x5C, so a backslash followed by n in the text cannot
      // be taken for an escaped line feed. The four characters and the terminator fit in the
      // buffer.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Pads to eight digits, so 0x50 gives 0x00000050 and flags line up between two descriptions.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Walks the tree depth first, two more spaces for each level, so an item moved into or out of a
// pop-up shows as a difference even when its text, id and flags stay the same.
void DescribeItems(std::ostringstream& out, const std::vector<MenuEntry>& items,
                   const std::string& indent) {
  for (const MenuEntry& e : items) {
    out << indent << Quoted(e.text) << " id " << e.id << " flags " << Hex(e.flags) << "\n";
    DescribeItems(out, e.items, indent + "  ");
  }
}

}  // namespace

// The map yields ascending ids, so the order in which a reader stored the strings has no effect on
// the result.
std::string Describe(const std::map<unsigned, std::string>& strings) {
  std::ostringstream out;
  for (const auto& [id, text] : strings) out << "string " << id << " " << Quoted(text) << "\n";
  return out.str();
}

std::string Describe(const std::map<unsigned, std::vector<MenuEntry>>& menus) {
  std::ostringstream out;
  for (const auto& [id, items] : menus) {
    // Written before the items, so an empty menu still differs from an absent one.
    out << "menu " << id << "\n";
    DescribeItems(out, items, "  ");
  }
  return out.str();
}

std::string Describe(const std::map<unsigned, std::vector<AcceleratorImage>>& tables) {
  std::ostringstream out;
  for (const auto& [id, entries] : tables) {
    out << "accelerators " << id << "\n";
    // Entries keep their vector order: two swapped accelerators count as a difference.
    for (const AcceleratorImage& e : entries) {
      out << "  flags " << Hex(e.flags) << " key " << Hex(e.key) << " command " << e.command
          << "\n";
    }
  }
  return out.str();
}

std::string Describe(const std::map<unsigned, DialogImage>& dialogs) {
  std::ostringstream out;
  for (const auto& [id, d] : dialogs) {
    out << "dialog " << id << " style " << Hex(d.style) << " at " << d.x << "," << d.y << " size "
        << d.cx << "x" << d.cy << " caption " << Quoted(d.caption) << " font " << d.point_size
        << " " << Quoted(d.face_name) << "\n";
    // Controls are listed in their stored order too, which therefore has to match between the two
    // readings.
    for (const ControlImage& c : d.controls) {
      out << "  " << c.window_class << " " << Quoted(c.text) << " id " << c.id << " style "
          << Hex(c.style) << " at " << c.x << "," << c.y << " size " << c.cx << "x" << c.cy << "\n";
    }
  }
  return out.str();
}

std::string Describe(const VersionImage& v) {
  std::ostringstream out;
  out << "file version " << v.file_version[0] << "." << v.file_version[1] << "."
      << v.file_version[2] << "." << v.file_version[3] << "\n";
  out << "product version " << v.product_version[0] << "." << v.product_version[1] << "."
      << v.product_version[2] << "." << v.product_version[3] << "\n";
  out << "flags " << Hex(v.flags) << " os " << Hex(v.os) << " type " << Hex(v.type) << "\n";
  out << "language " << Hex(v.language) << " code page " << v.code_page << "\n";
  // The pairs are a vector, not a map, so their order and a repeated key both show.
  for (const auto& [key, value] : v.strings) out << Quoted(key) << " = " << Quoted(value) << "\n";
  return out.str();
}

}  // namespace telvane::test
