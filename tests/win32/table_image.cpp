// The program's resources as its C++ tables give them.
#include "app/resources.h"

#include <cstdio>
#include <utility>

#include "tests/win32/resource_image.h"

namespace telvane::test {

namespace {

// Copies an item array and, by calling itself, the pop-ups below it. The nested array and its
// count are read only where MF_POPUP is set; other items keep an empty list.
std::vector<MenuEntry> Entries(const MenuItem* items, std::size_t count) {
  std::vector<MenuEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    MenuEntry e;
    // A std::string must not be built from a null pointer, so an item without text becomes an
    // empty one.
    e.text = items[i].text != nullptr ? items[i].text : "";
    e.id = items[i].id;
    e.flags = items[i].flags;
    if ((items[i].flags & MF_POPUP) != 0) e.items = Entries(items[i].items, items[i].item_count);
    entries.push_back(e);
  }
  return entries;
}

}  // namespace

// Copies the tables kind by kind. Where an id is repeated, the later string, menu or dialog
// replaces the earlier, while accelerator entries are appended to those already there.
ResourcesImage FromTables() {
  const ResourceTable& t = TelvaneResources();
  ResourcesImage image;
  for (std::size_t i = 0; i < t.icon_count; ++i) {
    // "width height colours characters-per-pixel", the colours, the rows.
    std::vector<std::string> lines;
    int width = 0, height = 0, colours = 0;
    const char* const* xpm = t.icons[i].xpm;
    if (xpm != nullptr && std::sscanf(xpm[0], "%d %d %d", &width, &height, &colours) == 3) {
      // The header line counts as one: with 16 colours and 32 rows, 49 lines are copied.
      for (int k = 0; k < 1 + colours + height; ++k) lines.emplace_back(xpm[k]);
    }
    // Added even when no lines could be read, so the icons keep their table order; the pixel test
    // takes the first as the program's.
    image.icons.emplace_back(t.icons[i].id, std::move(lines));
  }
  for (std::size_t i = 0; i < t.string_count; ++i) {
    image.strings[t.strings[i].id] = t.strings[i].text;
  }
  for (std::size_t i = 0; i < t.menu_count; ++i) {
    image.menus[t.menus[i].id] = Entries(t.menus[i].items, t.menus[i].item_count);
  }
  for (std::size_t i = 0; i < t.accelerator_count; ++i) {
    // Indexing creates the list, so a table without entries still appears in the image.
    auto& entries = image.accelerators[t.accelerators[i].id];
    for (std::size_t k = 0; k < t.accelerators[i].entry_count; ++k) {
      const AcceleratorEntry& e = t.accelerators[i].entries[k];
      entries.push_back({e.flags, e.key, e.command});
    }
  }
  for (std::size_t i = 0; i < t.dialog_count; ++i) {
    const DialogResource& d = t.dialogs[i];
    // The braces fill DialogImage by position: its fields must keep this order, as swapped
    // integers such as x and y would still compile.
    DialogImage dialog{d.style, d.x, d.y, d.cx, d.cy, d.caption, d.point_size, d.face_name, {}};
    for (std::size_t k = 0; k < d.control_count; ++k) {
      const DialogControl& c = d.controls[k];
      // A null text marks an icon control, described by its number: icon 2 gives "icon 2".
      const std::string text = c.text != nullptr ? c.text : "icon " + std::to_string(c.icon);
      dialog.controls.push_back({c.window_class, text, c.id, c.style, c.x, c.y, c.cx, c.cy});
    }
    image.dialogs[d.id] = dialog;
  }
  const VersionResource& v = *t.version;
  VersionImage& version = image.version;
  // VersionImage gives its numbers no initial values, so each of them has to be assigned here
  // before the image is described.
  for (int i = 0; i < 4; ++i) {
    version.file_version[i] = v.file_version[i];
    version.product_version[i] = v.product_version[i];
  }
  version.flags = v.file_flags;
  version.os = v.file_os;
  version.type = v.file_type;
  version.language = v.language;
  version.code_page = v.code_page;
  for (std::size_t i = 0; i < v.string_count; ++i) {
    version.strings.emplace_back(v.strings[i].key, v.strings[i].value);
  }
  return image;
}

}  // namespace telvane::test
