// The two Windows programs as files: each one self-contained (it imports
// only DLLs that every Windows 10 has) and carrying the updater's version in
// its version resource, read back by the updater's own PE reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "pe_version.h"

namespace updater::e2e {
namespace {

// The DLLs of a Windows program, as objdump lists them ("DLL Name: X").
std::set<std::string> importedDlls(const std::string& program)
{
    const std::string command = "x86_64-w64-mingw32-objdump -p '" + program + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> dlls;
    if (!pipe)
        return dlls;
    std::array<char, 512> line{};
    const std::string marker = "DLL Name: ";
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe.get()) != nullptr) {
        std::string text(line.data());
        const auto at = text.find(marker);
        if (at == std::string::npos)
            continue;
        std::string name = text.substr(at + marker.size());
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' '))
            name.pop_back();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        dlls.insert(name);
    }
    return dlls;
}

// What every Windows 10 has in its system folder.
const std::set<std::string> kSystemDlls = {
    "ADVAPI32.DLL", "BCRYPT.DLL", "COMCTL32.DLL", "COMDLG32.DLL", "CRYPT32.DLL", "GDI32.DLL",
    "KERNEL32.DLL", "MSVCRT.DLL", "OLE32.DLL", "OLEAUT32.DLL", "RSTRTMGR.DLL", "SHELL32.DLL",
    "SHLWAPI.DLL", "USER32.DLL", "UXTHEME.DLL", "VERSION.DLL", "WINHTTP.DLL", "WS2_32.DLL",
};

struct ProgramCase {
    const char* name;
    const char* path;
};

class WindowsProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(WindowsProgram, ImportsOnlyWhatWindowsHas)
{
    const std::set<std::string> dlls = importedDlls(GetParam().path);
    ASSERT_THAT(dlls, ::testing::Contains("KERNEL32.DLL")) << "objdump listed no imports of " << GetParam().path;
    for (const std::string& dll : dlls)
        EXPECT_TRUE(kSystemDlls.count(dll) == 1) << GetParam().name << " needs " << dll << ", which Windows lacks";
}

TEST_P(WindowsProgram, CarriesTheUpdatersVersion)
{
    EXPECT_EQ(fileVersionText(GetParam().path), UPDATER_VERSION);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowsProgram,
                         ::testing::Values(ProgramCase{"Updater", WINDOWS_UPDATER},
                                           ProgramCase{"Mkrelease", WINDOWS_MKRELEASE}),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::e2e
