// The resources compiled into the program (app/telvane.rc) are the program's
// C++ tables (app/resources.cpp), kind by kind and item for item: ids,
// texts, flags, styles, positions and sizes. Either may change; the other
// must follow. The icon's pixels are those of the XPM the tables hand to the
// desktop presentation.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/win32/resource_image.h"

namespace telvane::test {
namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tables_ = new ResourcesImage(FromTables());
    file_ = new ResourcesImage(FromProgramFile());
  }
  static void TearDownTestSuite() {
    delete tables_;
    delete file_;
  }
  static const ResourcesImage& Tables() { return *tables_; }
  static const ResourcesImage& File() { return *file_; }

 private:
  static ResourcesImage* tables_;
  static ResourcesImage* file_;
};

ResourcesImage* ResourcesTest::tables_ = nullptr;
ResourcesImage* ResourcesTest::file_ = nullptr;

TEST_F(ResourcesTest, TheFileHoldsTheTablesKindByKind) {
  ASSERT_FALSE(Tables().dialogs.empty());
  EXPECT_EQ(Describe(Tables().strings), Describe(File().strings));
  EXPECT_EQ(Describe(Tables().menus), Describe(File().menus));
  EXPECT_EQ(Describe(Tables().accelerators), Describe(File().accelerators));
  EXPECT_EQ(Describe(Tables().dialogs), Describe(File().dialogs));
  EXPECT_EQ(Describe(Tables().version), Describe(File().version));
}

// The icon resource the main window and the about box show: one 32 by 32
// image in 16 colours whose pixels and transparency are those of the tables'
// program icon (their first, the XPM app/icons/telvane.xpm).
TEST(ProgramIconTest, IsTheXpmPixelForPixel) {
  const ResourcesImage tables = FromTables();
  ASSERT_FALSE(tables.icons.empty());
  ASSERT_EQ(tables.icons[0].first, 2u);
  const std::vector<std::string>& xpm = tables.icons[0].second;
  ASSERT_FALSE(xpm.empty());
  HRSRC group = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(2), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const BYTE* dir =
      static_cast<const BYTE*>(LockResource(LoadResource(GetModuleHandleW(nullptr), group)));
  WORD count;
  std::memcpy(&count, dir + 4, 2);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(dir[6], 32);  // width
  EXPECT_EQ(dir[7], 32);  // height
  EXPECT_EQ(dir[8], 16);  // colours
  WORD bits;
  std::memcpy(&bits, dir + 6 + 6, 2);
  EXPECT_EQ(bits, 4);

  HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(2), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  HDC dc = GetDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 32;
  bi.bmiHeader.biHeight = -32;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> colour(32 * 32), mask(32 * 32);
  ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, 32, colour.data(), &bi, DIB_RGB_COLORS), 32);
  ASSERT_EQ(GetDIBits(dc, info.hbmMask, 0, 32, mask.data(), &bi, DIB_RGB_COLORS), 32);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);

  // The XPM: "width height colours 1", the colours, then the rows.
  int width = 0, height = 0, colours = 0;
  ASSERT_EQ(std::sscanf(xpm[0].c_str(), "%d %d %d", &width, &height, &colours), 3);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  ASSERT_EQ(xpm.size(), static_cast<std::size_t>(1 + colours + height));
  std::map<char, long> rgb;  // -1: transparent
  for (int i = 1; i <= colours; ++i) {
    const char* spec = std::strstr(xpm[i].c_str() + 1, "c ") + 2;
    rgb[xpm[i][0]] = spec[0] == '#' ? std::strtol(spec + 1, nullptr, 16) : -1;
  }
  int differing = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const long want = rgb.at(xpm[1 + colours + y][x]);
      const bool transparent = (mask[y * 32 + x] & 0xFFFFFF) != 0;
      const long got = static_cast<long>(colour[y * 32 + x] & 0xFFFFFF);
      if (transparent != (want < 0) || (want >= 0 && got != want)) {
        if (++differing <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": the XPM has " << std::hex << want
                        << ", the icon " << (transparent ? -1 : got);
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace telvane::test
