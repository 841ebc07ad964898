// The programs of the zip (telvane.exe, telvane.com, qordump.exe, beside
// this test in the build folder) as the system reads their files: each
// carries the application manifest and a release's version information.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens each program as a data file and checks the manifest and version resources embedded in it,
// without running it. The helpers find the program beside the running test, copy out its manifest
// and look up version strings; the single test applies them to each name in turn. Failures in a
// helper come back as ordinary text or an empty string, so they surface as failed comparisons.
std::wstring BesideThisTest(const wchar_t* name) {
  wchar_t path[MAX_PATH * 4] = L"";
  const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring folder(path, n);
  // Keeps the trailing separator. Without one, npos + 1 wraps to 0 and the bare name is returned.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::string ManifestOf(const std::wstring& program) {
  const HMODULE file = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (file == nullptr) return "(cannot be loaded)";
  std::string text;
  if (const HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const void* bytes = LockResource(LoadResource(file, found));
    // The resource has no terminator, so its size sets the length. The copy must precede
    // FreeLibrary, which unmaps the bytes.
    text.assign(static_cast<const char*>(bytes), SizeofResource(file, found));
  }
  FreeLibrary(file);
  return text;
}

std::wstring VersionString(const std::vector<BYTE>& info, const wchar_t* key) {
  wchar_t* value = nullptr;
  UINT length = 0;
  // The table key is language 0409 (US English) and code page 04E4 (1252); strings under another
  // key are not found.
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + key;
  if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
    return L"";
  // The length counts the terminating NUL, which is dropped; the test for zero stops the unsigned
  // subtraction from wrapping.
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

TEST(Programs, EachCarriesTheManifestAndAReleasesVersion) {
  for (const wchar_t* name : {L"telvane.exe", L"telvane.com", L"qordump.exe"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    const std::wstring program = BesideThisTest(name);
    const std::string manifest = ManifestOf(program);
    // These are literal searches, so attribute order and spacing in the manifest matter.
    for (const char* part : {"level=\"asInvoker\"", ">true</dpiAware>", ">true</longPathAware>",
                             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"}) {
      EXPECT_NE(manifest.find(part), std::string::npos) << part << "\n" << manifest;
    }
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    // Will point into info, so it is valid only while that buffer lives.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    // Only flags whose mask bit is set are meaningful, so the others are ignored.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask &
                  (VS_FF_DEBUG | VS_FF_PRERELEASE | VS_FF_PRIVATEBUILD),
              0u);
    EXPECT_EQ(VersionString(info, L"OriginalFilename"), name);
    EXPECT_EQ(VersionString(info, L"ProductName"), L"Telvane");
    EXPECT_EQ(VersionString(info, L"CompanyName"), L"Telvane");
    EXPECT_FALSE(VersionString(info, L"InternalName").empty());
    EXPECT_FALSE(VersionString(info, L"FileDescription").empty());
  }
}

}  // namespace
