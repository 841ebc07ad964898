// Lookup in the program's resource table.
#include "framework/resource.h"

namespace {

// Holds one pointer to the program's resource table and looks entries up by identifier. The
// table's Find methods share one linear search; AfxLoadString searches the table last given to
// AfxSetResources.
const ResourceTable* g_table = nullptr;

// The first of several equal identifiers wins. With a count of 0, `items` is never read and may be
// null.
template <typename T>
const T* FindById(const T* items, std::size_t count, UINT id) {
  for (std::size_t i = 0; i < count; ++i) {
    if (items[i].id == id) return &items[i];
  }
  return nullptr;
}

}  // namespace

const char* ResourceTable::FindString(UINT id) const {
  const StringResource* s = FindById(strings, string_count, id);
  return s != nullptr ? s->text : nullptr;
}

const MenuResource* ResourceTable::FindMenu(UINT id) const {
  return FindById(menus, menu_count, id);
}

const AcceleratorResource* ResourceTable::FindAccelerators(UINT id) const {
  return FindById(accelerators, accelerator_count, id);
}

const DialogResource* ResourceTable::FindDialog(UINT id) const {
  return FindById(dialogs, dialog_count, id);
}

const IconResource* ResourceTable::FindIcon(UINT id) const {
  return FindById(icons, icon_count, id);
}

void AfxSetResources(const ResourceTable* table) { g_table = table; }

const ResourceTable* AfxGetResources() { return g_table; }

// A missing table, an unknown identifier and a null text all give "".
const char* AfxLoadString(UINT id) {
  const char* text = g_table != nullptr ? g_table->FindString(id) : nullptr;
  return text != nullptr ? text : "";
}
