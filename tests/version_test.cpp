// The version resources of the built DLLs, read back from the files as Windows reads them for a
// file's properties or an installer's comparison: every field from the build's one version.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"
#include "tqvversion.h"
#include "vxctl/vxctl32.h"

using namespace testing_support;

namespace {

// A file's version resource, read whole.
class VersionInfo {
public:
    explicit VersionInfo(const std::string& path)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        if (size == 0)
            return;
        data_.resize(size);
        read_ = GetFileVersionInfoA(path.c_str(), 0, size, data_.data()) != FALSE;
    }

    bool read() const { return read_; }

    const VS_FIXEDFILEINFO* Fixed() const
    {
        void* value = nullptr;
        UINT length = 0;
        if (!read_ || !VerQueryValueA(data_.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }

    // The first translation the resource names, as language << 16 | code page; 0 when none.
    DWORD Translation() const
    {
        void* value = nullptr;
        UINT length = 0;
        if (!read_ || !VerQueryValueA(data_.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
            return 0;
        const WORD* pair = static_cast<const WORD*>(value);
        return static_cast<DWORD>(pair[0]) << 16 | pair[1];
    }

    // A string of the US English, Unicode table; "<missing>" when it is not there.
    std::string String(const char* name) const
    {
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!read_ || !VerQueryValueA(data_.data(), key.c_str(), &value, &length) || value == nullptr)
            return "<missing>";
        return static_cast<const char*>(value);
    }

private:
    std::vector<char> data_;
    bool read_ = false;
};

struct Case {
    const char* file;
    const char* internalName;
};

// The two DLLs of this build, side by side in its program folder.
const Case cases[] = {
    {TQV_LIBRARY_FILE, sizeof(void*) == 8 ? "TQV64" : "TQV32"},
    {VXCTL_LIBRARY_FILE, sizeof(void*) == 8 ? "VXCTL64" : "VXCTL32"},
};

TEST(VersionResource, EachDllCarriesTheBuildsVersionAndNames)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const VersionInfo info(ProgramFolder() + "\\" + c.file);
        ASSERT_TRUE(info.read()) << "no version resource";
        const VS_FIXEDFILEINFO* fixed = info.Fixed();
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(TQV_VERSION_MINOR, TQV_VERSION_MAJOR)));
        EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, TQV_VERSION_PATCH)));
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
        EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "marked debug, prerelease or patched";
        EXPECT_EQ(info.Translation(), 0x040904B0u);

        EXPECT_EQ(info.String("FileVersion"), TQV_VERSION_TEXT);
        EXPECT_EQ(info.String("ProductVersion"), TQV_VERSION_TEXT);
        EXPECT_EQ(info.String("OriginalFilename"), c.file);
        EXPECT_EQ(info.String("InternalName"), c.internalName);
        EXPECT_EQ(info.String("CompanyName"), "Morvanet");
        EXPECT_EQ(info.String("ProductName"), "TQV text viewer");
        // The description says which kind of host the file is for.
        const std::string description = info.String("FileDescription");
        EXPECT_NE(description.find(sizeof(void*) == 8 ? "64-bit" : "32-bit"), std::string::npos) << description;
    }
}

}  // namespace
