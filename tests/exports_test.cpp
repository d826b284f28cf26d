// The built DLLs as files: their export and import directories, read from the PE image on disk,
// so what a host binds to (names, ordinals, the DLLs it must ship) is checked as the loader sees it.
// The reader takes both image forms: PE32 of the 32-bit pair and PE32+ of the 64-bit one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "vxctl/vxctl32.h"

using namespace testing_support;

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A PE file read whole, with every reach into it checked against its size.
class PeFile {
public:
    explicit PeFile(const std::string& path) : bytes_(ReadBytes(path))
    {
        IMAGE_DOS_HEADER dos;
        if (!Copy(0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE)
            return;
        headers_ = static_cast<DWORD>(dos.e_lfanew);
        DWORD signature = 0;
        if (!Copy(headers_, &signature, sizeof signature) || signature != IMAGE_NT_SIGNATURE)
            return;
        if (!Copy(headers_ + sizeof signature, &file_, sizeof file_))
            return;
        const DWORD optional = headers_ + sizeof signature + sizeof file_;
        if (file_.SizeOfOptionalHeader < sizeof magic_ || !Copy(optional, &magic_, sizeof magic_))
            return;
        if (magic_ == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
            if (!ReadDirectories<IMAGE_OPTIONAL_HEADER32>(optional))
                return;
        } else if (magic_ == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            if (!ReadDirectories<IMAGE_OPTIONAL_HEADER64>(optional))
                return;
        } else {
            return;
        }
        sections_.resize(file_.NumberOfSections);
        const DWORD table = optional + file_.SizeOfOptionalHeader;
        for (size_t i = 0; i < sections_.size(); ++i)
            if (!Copy(table + static_cast<DWORD>(i * sizeof(IMAGE_SECTION_HEADER)), &sections_[i],
                      sizeof(IMAGE_SECTION_HEADER)))
                return;
        valid_ = true;
    }

    bool valid() const { return valid_; }
    size_t size() const { return bytes_.size(); }
    const IMAGE_FILE_HEADER& file() const { return file_; }
    // IMAGE_NT_OPTIONAL_HDR32_MAGIC (PE32) or IMAGE_NT_OPTIONAL_HDR64_MAGIC (PE32+).
    WORD magic() const { return magic_; }
    bool wide() const { return magic_ == IMAGE_NT_OPTIONAL_HDR64_MAGIC; }
    const IMAGE_DATA_DIRECTORY& Directory(int index) const { return directories_[index]; }

    // The section that holds the address; nullptr when none does.
    const IMAGE_SECTION_HEADER* SectionOf(DWORD rva) const
    {
        for (const IMAGE_SECTION_HEADER& s : sections_) {
            const DWORD extent = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + extent)
                return &s;
        }
        return nullptr;
    }
    // Copies bytes at a relative virtual address out of the file; false when they are not all in it.
    bool At(DWORD rva, void* out, DWORD count) const
    {
        const IMAGE_SECTION_HEADER* s = SectionOf(rva);
        if (s == nullptr || rva - s->VirtualAddress + count > s->SizeOfRawData)
            return false;
        return Copy(s->PointerToRawData + (rva - s->VirtualAddress), out, count);
    }
    template <typename T>
    bool At(DWORD rva, T* out) const
    {
        return At(rva, out, sizeof *out);
    }
    // The NUL-terminated name at the address; "<bad>" when it runs off its section.
    std::string Name(DWORD rva) const
    {
        std::string name;
        for (char c; At(rva + static_cast<DWORD>(name.size()), &c, 1);) {
            if (c == '\0')
                return name;
            name += c;
        }
        return "<bad>";
    }

private:
    template <typename OptionalHeader>
    bool ReadDirectories(DWORD optional)
    {
        OptionalHeader header;
        if (file_.SizeOfOptionalHeader < sizeof header || !Copy(optional, &header, sizeof header))
            return false;
        std::memcpy(directories_, header.DataDirectory, sizeof directories_);
        return true;
    }
    bool Copy(DWORD offset, void* out, DWORD count) const
    {
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            return false;
        std::memcpy(out, bytes_.data() + offset, count);
        return true;
    }

    std::string bytes_;
    DWORD headers_ = 0;
    IMAGE_FILE_HEADER file_{};
    WORD magic_ = 0;
    IMAGE_DATA_DIRECTORY directories_[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {};
    std::vector<IMAGE_SECTION_HEADER> sections_;
    bool valid_ = false;
};

struct Export {
    WORD ordinal;
    DWORD rva;
};

struct Exports {
    bool read = false;
    std::string dllName;
    DWORD base = 0;
    DWORD functions = 0;
    std::vector<std::string> namesInTableOrder;
    std::map<std::string, Export> byName;
};

Exports ReadExports(const PeFile& pe)
{
    Exports result;
    const IMAGE_DATA_DIRECTORY& where = pe.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    IMAGE_EXPORT_DIRECTORY directory;
    if (where.VirtualAddress == 0 || !pe.At(where.VirtualAddress, &directory))
        return result;
    result.dllName = pe.Name(directory.Name);
    result.base = directory.Base;
    result.functions = directory.NumberOfFunctions;
    for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        WORD index = 0;
        DWORD functionRva = 0;
        if (!pe.At(directory.AddressOfNames + i * 4, &nameRva) ||
            !pe.At(directory.AddressOfNameOrdinals + i * 2, &index) || index >= directory.NumberOfFunctions ||
            !pe.At(directory.AddressOfFunctions + index * 4u, &functionRva))
            return result;
        const std::string name = pe.Name(nameRva);
        result.namesInTableOrder.push_back(name);
        result.byName[name] = Export{static_cast<WORD>(directory.Base + index), functionRva};
    }
    result.read = true;
    return result;
}

struct Imports {
    bool read = false;
    // Upper-cased DLL name -> the names taken from it ("#n" for one taken by ordinal).
    std::map<std::string, std::vector<std::string>> byDll;
};

Imports ReadImports(const PeFile& pe)
{
    Imports result;
    const IMAGE_DATA_DIRECTORY& where = pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (where.VirtualAddress == 0)
        return result;
    for (DWORD at = where.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (!pe.At(at, &descriptor))
            return result;
        if (descriptor.Name == 0)
            break;
        std::vector<std::string>& names = result.byDll[Upper(pe.Name(descriptor.Name))];
        const DWORD lookup = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        // Lookup entries are 32 bits in PE32 and 64 bits in PE32+, the ordinal flag their top bit.
        const DWORD width = pe.wide() ? 8 : 4;
        const ULONGLONG byOrdinal = pe.wide() ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
        for (DWORD entry = lookup;; entry += width) {
            ULONGLONG thunk = 0;
            if (!pe.At(entry, &thunk, width))
                return result;
            if (thunk == 0)
                break;
            if (thunk & byOrdinal)
                names.push_back("#" + std::to_string(thunk & 0xFFFF));
            else
                names.push_back(pe.Name(static_cast<DWORD>(thunk) + 2));  // past the hint
        }
    }
    result.read = true;
    return result;
}

struct ExpectedExport {
    const char* name;
    WORD ordinal;
};

// Every name exported, once, at its ordinal, plain, and pointing at code in the image.
void CheckExports(const PeFile& pe, const char* dllName, const std::vector<ExpectedExport>& expected)
{
    const Exports exports = ReadExports(pe);
    ASSERT_TRUE(exports.read) << "the export directory cannot be read";
    EXPECT_EQ(exports.dllName, dllName);
    EXPECT_EQ(exports.base, 1u);
    EXPECT_EQ(exports.functions, expected.size()) << "exports other than the named ones";
    ASSERT_EQ(exports.namesInTableOrder.size(), expected.size());
    // The loader looks names up by binary search: the table must be in ascending order.
    EXPECT_TRUE(std::is_sorted(exports.namesInTableOrder.begin(), exports.namesInTableOrder.end()));
    const IMAGE_DATA_DIRECTORY& directory = pe.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    for (const std::string& name : exports.namesInTableOrder) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find('@'), std::string::npos) << "stdcall decoration left on";
        EXPECT_EQ(name.find('_'), std::string::npos) << "underscore decoration left on";
    }
    for (const ExpectedExport& e : expected) {
        SCOPED_TRACE(e.name);
        auto found = exports.byName.find(e.name);
        ASSERT_NE(found, exports.byName.end()) << "not exported by name";
        EXPECT_EQ(found->second.ordinal, e.ordinal);
        const DWORD rva = found->second.rva;
        EXPECT_FALSE(rva >= directory.VirtualAddress && rva < directory.VirtualAddress + directory.Size)
            << "a forwarder, not code of this DLL";
        const IMAGE_SECTION_HEADER* section = pe.SectionOf(rva);
        ASSERT_NE(section, nullptr) << "outside every section";
        EXPECT_NE(section->Characteristics & IMAGE_SCN_MEM_EXECUTE, 0u) << "not in executable code";
    }
}

// Only system DLLs and the named ones of our own; the C and C++ runtimes of the compiler must be
// linked in, or a host would have to ship them.
void CheckImportsAreShippable(const Imports& imports, const std::set<std::string>& ours)
{
    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "COMDLG32.DLL", "MSVCRT.DLL"};
    for (const auto& dll : imports.byDll)
        EXPECT_TRUE(system.count(dll.first) == 1 || ours.count(dll.first) == 1)
            << "imports from " << dll.first << ", which a host does not have";
}

// What this program's build makes: the 32-bit pair as PE32 for i386, the 64-bit pair as PE32+ for
// x86-64.
#ifdef _WIN64
constexpr WORD BuiltMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr WORD BuiltMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
#else
constexpr WORD BuiltMachine = IMAGE_FILE_MACHINE_I386;
constexpr WORD BuiltMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
#endif

class DllFile : public testing::Test {
protected:
    static std::string Built(const char* name) { return ProgramFolder() + "\\" + name; }
};

TEST_F(DllFile, ViewerLibraryExportsItsFourCallsPlainAtOrdinalsOneToFour)
{
    const PeFile pe(Built(TQV_LIBRARY_FILE));
    ASSERT_TRUE(pe.valid()) << "not a readable PE file";
    EXPECT_EQ(pe.file().Machine, BuiltMachine);
    EXPECT_EQ(pe.magic(), BuiltMagic);
    EXPECT_NE(pe.file().Characteristics & IMAGE_FILE_DLL, 0u);
    CheckExports(pe, TQV_LIBRARY_FILE, {{"BrowseFile", 1}, {"DispFile", 2}, {"ShowComment", 3}, {"ViewWndProc", 4}});
}

TEST_F(DllFile, ViewerLibraryNeedsOnlySystemDllsAndTheControlLibrary)
{
    const PeFile pe(Built(TQV_LIBRARY_FILE));
    ASSERT_TRUE(pe.valid());
    const Imports imports = ReadImports(pe);
    ASSERT_TRUE(imports.read) << "the import directory cannot be read";
    CheckImportsAreShippable(imports, {Upper(VXCTL_LIBRARY_FILE)});
    // The two helpers of the font dialog, bound by their plain names.
    auto control = imports.byDll.find(Upper(VXCTL_LIBRARY_FILE));
    ASSERT_NE(control, imports.byDll.end()) << VXCTL_LIBRARY_FILE << " is not imported";
    std::vector<std::string> names = control->second;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CenterWindow", "DoCtlColor"}));
}

TEST_F(DllFile, ControlLibraryExportsItsHelpersPlainAndNeedsOnlySystemDlls)
{
    const PeFile pe(Built(VXCTL_LIBRARY_FILE));
    ASSERT_TRUE(pe.valid()) << "not a readable PE file";
    EXPECT_EQ(pe.file().Machine, BuiltMachine);
    EXPECT_EQ(pe.magic(), BuiltMagic);
    EXPECT_NE(pe.file().Characteristics & IMAGE_FILE_DLL, 0u);
    CheckExports(pe, VXCTL_LIBRARY_FILE, {{"CenterWindow", 1}, {"DoCtlColor", 2}});
    const Imports imports = ReadImports(pe);
    ASSERT_TRUE(imports.read);
    CheckImportsAreShippable(imports, {});
}

// What was read from the file is what the loader binds: each name and its ordinal reach one address.
TEST_F(DllFile, LoaderBindsEachCallByNameAndByOrdinalAlike)
{
    LoadedLibrary library;
    ASSERT_NE(library.module(), nullptr);
    const HMODULE module = library.module();
    const char* names[] = {"BrowseFile", "DispFile", "ShowComment", "ViewWndProc"};
    for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
        SCOPED_TRACE(names[ordinal - 1]);
        FARPROC byName = GetProcAddress(module, names[ordinal - 1]);
        EXPECT_NE(byName, nullptr);
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))),
                  reinterpret_cast<void*>(byName));
        // A decorated name finds nothing: hosts bind the plain one.
        const std::string stdcall = std::string(names[ordinal - 1]) + "@" + std::to_string(ordinal * 4);
        for (const std::string& decorated : {stdcall, "_" + stdcall})
            EXPECT_EQ(GetProcAddress(module, decorated.c_str()), nullptr) << decorated;
    }
}

}  // namespace
