// The program's resources: texts and identifiers exactly as the program shows
// and routes them.
#include "app/resources.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/messages.h"

namespace {

// Compares the table that TelvaneResources() returns with texts, identifiers, styles and positions
// written out here as literals, so a changed resource shows up as a failed test. R() is the one
// way in, and strings, menus, accelerators and dialogs are found by number from there. The pointer
// to a menu, accelerator table, dialog or version is asserted before it is read, and so are the
// first three's counts before their entries are indexed.
const ResourceTable& R() { return TelvaneResources(); }

TEST(Resources, Strings) {
  EXPECT_STREQ(R().FindString(2),
               "Telvane Windows Application\nTelvan\nTelvan Document\n\n\n"
               "Telvan.Document\nTelvan Document");
  EXPECT_STREQ(R().FindString(57344), "Personal Profile Conversion");
  EXPECT_STREQ(R().FindString(57345), "Ready");
}

// Folds an item into "text|id|flags", so that a mismatch prints readably. An entry without text,
// with id 0 and flags 2048, becomes "|0|2048".
std::string Describe(const MenuItem& item) {
  return std::string(item.text) + "|" + std::to_string(item.id) + "|" + std::to_string(item.flags);
}

TEST(Resources, MenuHasThreeUntitledPopups) {
  const MenuResource* menu = R().FindMenu(2);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->item_count, 3u);
  // One inner list for each pop-up, in menu order. The lists are compared whole, so a missing,
  // extra or moved item fails as well as a changed one.
  const std::vector<std::vector<std::string>> expected = {
      {"&New\tCtrl+N|57600|0", "&Open...\tCtrl+O|57601|0", "&Save\tCtrl+S|57603|0",
       "Save &As...|57604|0", "|0|2048", "Recent File|57616|1", "|0|2048", "E&xit|57665|0"},
      {"&Undo\tCtrl+Z|57643|0", "|0|2048", "Cu&t\tCtrl+X|57635|0", "&Copy\tCtrl+C|57634|0",
       "&Paste\tCtrl+V|57637|0"},
      {"|57664|0"},
  };
  for (std::size_t p = 0; p < 3; ++p) {
    // The top-level items carry no text of their own; what they hold is in their nested items.
    const MenuItem& popup = menu->items[p];
    EXPECT_STREQ(popup.text, "");
    EXPECT_EQ(popup.flags, MF_POPUP);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < popup.item_count; ++i) got.push_back(Describe(popup.items[i]));
    EXPECT_EQ(got, expected[p]) << "pop-up " << p + 1;
  }
}

TEST(Resources, Accelerators) {
  const AcceleratorResource* table = R().FindAccelerators(2);
  ASSERT_NE(table, nullptr);
  struct Key {
    BYTE flags;
    WORD key;
    WORD command;
  };
  // Thirteen entries for nine commands, as 57643, 57635, 57634 and 57637 each have two key
  // combinations. The commands of the first seven are also item ids in the menu above, so key and
  // menu item must change together; 57680 and 57681 have keys but no menu item.
  const Key expected[] = {
      {FVIRTKEY | FCONTROL, 'N', 57600}, {FVIRTKEY | FCONTROL, 'O', 57601},
      {FVIRTKEY | FCONTROL, 'S', 57603}, {FVIRTKEY | FCONTROL, 'Z', 57643},
      {FVIRTKEY | FCONTROL, 'X', 57635}, {FVIRTKEY | FCONTROL, 'C', 57634},
      {FVIRTKEY | FCONTROL, 'V', 57637}, {FVIRTKEY | FALT, 0x08, 57643},
      {FVIRTKEY | FSHIFT, 0x2E, 57635},  {FVIRTKEY | FCONTROL, 0x2D, 57634},
      {FVIRTKEY | FSHIFT, 0x2D, 57637},  {FVIRTKEY, 0x75, 57680},
      {FVIRTKEY | FSHIFT, 0x75, 57681},
  };
  // Equal counts keep the loop below inside both arrays. Entries are matched by position, so the
  // order of the table counts too.
  ASSERT_EQ(table->entry_count, std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(table->entries[i].flags, expected[i].flags) << i;
    EXPECT_EQ(table->entries[i].key, expected[i].key) << i;
    EXPECT_EQ(table->entries[i].command, expected[i].command) << i;
  }
}

TEST(Resources, ProgressWindowTemplate) {
  const DialogResource* d = R().FindDialog(102);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces. Comparing four numbers as one array shows them all when one is wrong.
  EXPECT_EQ((std::array{d->x, d->y, d->cx, d->cy}), (std::array{0, 0, 253, 114}));
  EXPECT_STREQ(d->caption, "Personal Profile Conversion");
  EXPECT_EQ(d->point_size, 8);
  EXPECT_STREQ(d->face_name, "MS Sans Serif");
  ASSERT_EQ(d->control_count, 1u);
  const DialogControl& c = d->controls[0];
  EXPECT_STREQ(c.window_class, "STATIC");
  EXPECT_STREQ(c.text, "Please wait, conversion of personal profile in progress...");
  EXPECT_EQ(c.id, 1000);
  EXPECT_EQ(c.style, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER);
  EXPECT_EQ((std::array{c.x, c.y, c.cx, c.cy}), (std::array{10, 45, 235, 11}));
}

TEST(Resources, AboutBoxTemplateHasZeroSizes) {
  const DialogResource* d = R().FindDialog(100);
  ASSERT_NE(d, nullptr);
  // The whole style is compared, so this also demands that WS_VISIBLE is absent, unlike in the
  // progress window's template.
  EXPECT_EQ(d->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  EXPECT_STREQ(d->caption, "About Telvane");
  EXPECT_EQ(d->point_size, 8);
  EXPECT_STREQ(d->face_name, "MS Sans Serif");
  EXPECT_EQ((std::array{d->x, d->y, d->cx, d->cy}), (std::array{0, 0, 0, 0}));
  ASSERT_EQ(d->control_count, 3u);
  // Only the type bits of the icon's style are compared; the two other controls are checked for
  // text and their full style.
  EXPECT_EQ(d->controls[0].style & SS_TYPEMASK, SS_ICON);
  EXPECT_EQ(d->controls[0].icon, 2u);
  EXPECT_STREQ(d->controls[1].text, "Telvane Application Version 1");
  EXPECT_EQ(d->controls[1].style, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT);
  EXPECT_STREQ(d->controls[2].window_class, "BUTTON");
  EXPECT_STREQ(d->controls[2].text, "OK");
  EXPECT_EQ(d->controls[2].id, IDOK);
  EXPECT_EQ(d->controls[2].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON);
  for (std::size_t i = 0; i < d->control_count; ++i) {
    const DialogControl& c = d->controls[i];
    EXPECT_EQ((std::array{c.x, c.y, c.cx, c.cy}), (std::array{0, 0, 0, 0})) << i;
  }
}

TEST(Resources, Version) {
  const VersionResource* v = R().version;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->id, 1u);
  // The expected array names WORD because plain literals would make it an array of int, which does
  // not compare with an array of WORD.
  EXPECT_EQ(
      (std::array{v->file_version[0], v->file_version[1], v->file_version[2], v->file_version[3]}),
      (std::array<WORD, 4>{1, 0, 0, 1}));
  EXPECT_EQ((std::array{v->product_version[0], v->product_version[1], v->product_version[2],
                        v->product_version[3]}),
            (std::array<WORD, 4>{1, 0, 0, 1}));
  // A release for 32- and 64-bit Windows.
  EXPECT_EQ(v->file_flags & (VS_FF_DEBUG | VS_FF_PRERELEASE | VS_FF_PRIVATEBUILD), 0u);
  EXPECT_EQ(v->file_os, VOS_NT_WINDOWS32);
  EXPECT_EQ(v->file_type, VFT_APP);
  EXPECT_EQ(v->language, 0x0409);
  EXPECT_EQ(v->code_page, 1252);
  // Strings are recognised by key, so their order does not matter. A key that no branch names must
  // have an empty value, so filling in a further one needs a branch here.
  for (std::size_t i = 0; i < v->string_count; ++i) {
    const std::string key = v->strings[i].key;
    const std::string value = v->strings[i].value;
    if (key == "FileVersion" || key == "ProductVersion") {
      EXPECT_EQ(value, "1.0.001");
    } else if (key == "FileDescription") {
      EXPECT_EQ(value, "Personal Conversion");
    } else if (key == "CompanyName" || key == "ProductName") {
      EXPECT_EQ(value, "Telvane") << key;
    } else if (key == "InternalName") {
      EXPECT_EQ(value, "telvane");
    } else if (key == "OriginalFilename") {
      EXPECT_EQ(value, "telvane.exe");
    } else {
      EXPECT_EQ(value, "") << key;
    }
  }
}

}  // namespace
