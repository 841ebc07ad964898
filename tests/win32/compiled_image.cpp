// The program's resources as the system finds them in this program's file:
// the compiled telvane.rc. Accelerators through the call the main window
// uses (LoadAcceleratorsW); menus, dialog templates, string tables and the
// version information read from their bytes, as compiled (what the system
// makes of them on screen is the windows tests' part).
#include <windows.h>

#include <cstring>

#include "platform/windows/wide_text.h"
#include "tests/win32/resource_image.h"

namespace telvane::test {

namespace {

HMODULE Program() { return GetModuleHandleW(nullptr); }

std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return {};
  return telvane::platform::Narrow(std::wstring_view(text, static_cast<std::size_t>(length)));
}

BOOL CALLBACK NoteId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
  if (IS_INTRESOURCE(name)) {
    reinterpret_cast<std::vector<unsigned>*>(ids)->push_back(
        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
  }
  return TRUE;
}

std::vector<unsigned> IdsOf(LPCWSTR type) {
  std::vector<unsigned> ids;
  EnumResourceNamesW(Program(), type, NoteId, reinterpret_cast<LONG_PTR>(&ids));
  return ids;
}

const BYTE* Bytes(LPCWSTR type, unsigned id, DWORD* size) {
  HRSRC found = FindResourceW(Program(), MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return nullptr;
  *size = SizeofResource(Program(), found);
  return static_cast<const BYTE*>(LockResource(LoadResource(Program(), found)));
}

// A dialog template's pieces: words, texts and ordinals, DWORD-aligned items.
class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* base) : base_(base), at_(base) {}
  WORD Word() {
    WORD w;
    std::memcpy(&w, at_, 2);
    at_ += 2;
    return w;
  }
  DWORD Dword() {
    DWORD d;
    std::memcpy(&d, at_, 4);
    at_ += 4;
    return d;
  }
  short Short() { return static_cast<short>(Word()); }
  // A text, or an ordinal (0xFFFF and a number) as "#N".
  std::string Text() {
    WORD first = Word();
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    std::wstring text;
    for (; first != 0; first = Word()) text += static_cast<wchar_t>(first);
    return Utf8(text.data(), static_cast<int>(text.size()));
  }
  void AlignDword() {
    while (((at_ - base_) & 3) != 0) ++at_;
  }
  void Skip(std::size_t n) { at_ += n; }

 private:
  const BYTE* base_;
  const BYTE* at_;
};

// A menu template's items: flags, the command (not for a pop-up), the text;
// a pop-up's items follow it up to the one flagged as the last. The
// resource compiler writes a separator as an item of no flags, command or
// text.
std::vector<MenuEntry> ReadMenuItems(TemplateReader& r) {
  constexpr WORD kLast = 0x0080;
  std::vector<MenuEntry> items;
  for (;;) {
    const WORD flags = r.Word();
    MenuEntry e;
    if ((flags & MF_POPUP) == 0) e.id = r.Word();
    e.text = r.Text();
    e.flags = flags & ~kLast;
    if ((flags & MF_POPUP) != 0) {
      e.items = ReadMenuItems(r);
    } else if (e.flags == 0 && e.id == 0 && e.text.empty()) {
      e.flags = MF_SEPARATOR;
    }
    items.push_back(e);
    if ((flags & kLast) != 0) return items;
  }
}

DialogImage ReadDialog(const BYTE* bytes) {
  TemplateReader r(bytes);
  DialogImage d{};
  d.style = r.Dword();
  r.Dword();  // extended style
  const WORD count = r.Word();
  d.x = r.Short();
  d.y = r.Short();
  d.cx = r.Short();
  d.cy = r.Short();
  r.Text();  // menu
  r.Text();  // window class
  d.caption = r.Text();
  if ((d.style & DS_SETFONT) != 0) {
    d.point_size = r.Word();
    d.face_name = r.Text();
  }
  for (WORD i = 0; i < count; ++i) {
    r.AlignDword();
    ControlImage c{};
    c.style = r.Dword();
    r.Dword();  // extended style
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = r.Short();  // -1 stays -1
    const std::string window_class = r.Text();
    c.window_class = window_class == "#128"   ? "BUTTON"
                     : window_class == "#130" ? "STATIC"
                                              : window_class;
    c.text = r.Text();
    if (!c.text.empty() && c.text[0] == '#') c.text = "icon " + c.text.substr(1);
    r.Skip(r.Word());  // creation data
    d.controls.push_back(c);
  }
  return d;
}

// One node of the version information: its key, value and children.
struct VersionNode {
  std::string key;
  const BYTE* value;
  WORD value_length;  // bytes for binary values, characters for texts
  WORD type;          // 1: text
  std::vector<VersionNode> children;
};

VersionNode ReadVersionNode(const BYTE* at) {
  const BYTE* start = at;
  WORD length, value_length, type;
  std::memcpy(&length, at, 2);
  std::memcpy(&value_length, at + 2, 2);
  std::memcpy(&type, at + 4, 2);
  at += 6;
  std::wstring key;
  for (WORD c; std::memcpy(&c, at, 2), at += 2, c != 0;) key += static_cast<wchar_t>(c);
  auto align = [start](const BYTE* p) {
    while (((p - start) & 3) != 0) ++p;
    return p;
  };
  at = align(at);
  VersionNode node{Utf8(key.data(), static_cast<int>(key.size())), at, value_length, type, {}};
  at += type == 1 ? value_length * 2 : value_length;
  at = align(at);
  while (at < start + length) {
    node.children.push_back(ReadVersionNode(at));
    WORD child_length;
    std::memcpy(&child_length, at, 2);
    at = align(at + child_length);
  }
  return node;
}

VersionImage ReadVersion(const BYTE* bytes) {
  VersionImage v{};
  const VersionNode root = ReadVersionNode(bytes);
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, root.value, sizeof fixed);
  v.file_version[0] = HIWORD(fixed.dwFileVersionMS);
  v.file_version[1] = LOWORD(fixed.dwFileVersionMS);
  v.file_version[2] = HIWORD(fixed.dwFileVersionLS);
  v.file_version[3] = LOWORD(fixed.dwFileVersionLS);
  v.product_version[0] = HIWORD(fixed.dwProductVersionMS);
  v.product_version[1] = LOWORD(fixed.dwProductVersionMS);
  v.product_version[2] = HIWORD(fixed.dwProductVersionLS);
  v.product_version[3] = LOWORD(fixed.dwProductVersionLS);
  v.flags = fixed.dwFileFlags & fixed.dwFileFlagsMask;
  v.os = fixed.dwFileOS;
  v.type = fixed.dwFileType;
  for (const VersionNode& block : root.children) {
    if (block.key == "StringFileInfo") {
      for (const VersionNode& table : block.children) {
        for (const VersionNode& s : table.children) {
          std::wstring value(reinterpret_cast<const wchar_t*>(s.value), s.value_length);
          while (!value.empty() && value.back() == L'\0') value.pop_back();
          v.strings.emplace_back(s.key, Utf8(value.data(), static_cast<int>(value.size())));
        }
      }
    } else if (block.key == "VarFileInfo") {
      for (const VersionNode& var : block.children) {
        if (var.key == "Translation" && var.value_length >= 4) {
          std::memcpy(&v.language, var.value, 2);
          std::memcpy(&v.code_page, var.value + 2, 2);
        }
      }
    }
  }
  return v;
}

}  // namespace

ResourcesImage FromProgramFile() {
  ResourcesImage image;
  for (unsigned block : IdsOf(RT_STRING)) {
    DWORD size = 0;
    const BYTE* at = Bytes(RT_STRING, block, &size);
    for (unsigned i = 0; i < 16 && at != nullptr; ++i) {
      WORD length;
      std::memcpy(&length, at, 2);
      at += 2;
      if (length > 0) {
        std::wstring text(length, L'\0');
        std::memcpy(text.data(), at, length * 2u);
        image.strings[(block - 1) * 16 + i] = Utf8(text.data(), length);
      }
      at += length * 2u;
    }
  }
  for (unsigned id : IdsOf(RT_MENU)) {
    DWORD size = 0;
    TemplateReader r(Bytes(RT_MENU, id, &size));
    r.Word();          // version
    r.Skip(r.Word());  // header
    image.menus[id] = ReadMenuItems(r);
  }
  for (unsigned id : IdsOf(RT_ACCELERATOR)) {
    HACCEL table = LoadAcceleratorsW(Program(), MAKEINTRESOURCEW(id));
    std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, entries.data(), static_cast<int>(entries.size()));
    for (const ACCEL& a : entries) image.accelerators[id].push_back({a.fVirt, a.key, a.cmd});
    DestroyAcceleratorTable(table);
  }
  for (unsigned id : IdsOf(RT_DIALOG)) {
    DWORD size = 0;
    image.dialogs[id] = ReadDialog(Bytes(RT_DIALOG, id, &size));
  }
  DWORD size = 0;
  if (const BYTE* version = Bytes(RT_VERSION, 1, &size)) image.version = ReadVersion(version);
  return image;
}

}  // namespace telvane::test
