// Who may read a key file on Windows, read from its access list as
// mkrelease reads it; and the access list a new key file is made with.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "key_file_acl.h"
#include "release_files.h"

namespace updater::test {
namespace {

// A security descriptor made from SDDL, "%U" standing for the current user.
class Descriptor {
public:
    explicit Descriptor(std::wstring sddl)
    {
        const std::wstring user = currentUser();
        for (std::size_t at = sddl.find(L"%U"); at != std::wstring::npos; at = sddl.find(L"%U", at))
            sddl.replace(at, 2, user);
        PSECURITY_DESCRIPTOR made = nullptr;
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr))
            << win32::fromWide(sddl);
        descriptor_.reset(made);
        PSID sid = nullptr;
        EXPECT_TRUE(ConvertStringSidToSidW(user.c_str(), &sid));
        user_.reset(sid);
    }

    PSECURITY_DESCRIPTOR get() const { return descriptor_.get(); }
    PSID user() const { return user_.get(); }

private:
    std::unique_ptr<void, LocalFreeing> descriptor_;
    std::unique_ptr<void, LocalFreeing> user_;
};

struct AccessCase {
    const char* what;
    std::wstring sddl;
    bool othersMayRead;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.what; }

// Another user of the same machine.
const std::wstring kOtherUser = L"S-1-5-21-1004336348-1177238915-682003330-1001";

const AccessCase kAccessLists[] = {
    {"owner_alone", L"O:%UD:P(A;;FA;;;%U)", false},
    {"owner_system_and_administrators", L"O:%UD:P(A;;FA;;;%U)(A;;FA;;;SY)(A;;FA;;;BA)", false},
    {"owner_rights", L"O:%UD:P(A;;FA;;;OW)", false},
    {"owned_by_another_who_may_read", L"O:" + kOtherUser + L"D:P(A;;FA;;;" + kOtherUser + L")(A;;FA;;;%U)", false},
    {"others_see_only_attributes", L"O:%UD:(A;;FA;;;%U)(A;;0x100080;;;WD)", false},
    {"others_may_only_pass_it_on", L"O:%UD:(A;;FA;;;%U)(A;OICIIO;FA;;;WD)", false},
    {"others_denied", L"O:%UD:(D;;FA;;;WD)(A;;FA;;;%U)", false},
    {"everyone_reads", L"O:%UD:(A;;FA;;;%U)(A;;FR;;;WD)", true},
    {"users_read_and_run", L"O:%UD:(A;;FA;;;%U)(A;;0x1200a9;;;BU)", true},
    {"authenticated_users_modify", L"O:%UD:(A;;FA;;;%U)(A;;0x1301bf;;;AU)", true},
    {"everyone_generic_read", L"O:%UD:(A;;FA;;;%U)(A;;GR;;;WD)", true},
    {"another_user_reads", L"O:%UD:(A;;FA;;;%U)(A;;FR;;;" + kOtherUser + L")", true},
    {"users_may_change_the_access_list", L"O:%UD:(A;;FA;;;%U)(A;;WD;;;BU)", true},
    {"users_may_take_it_over", L"O:%UD:(A;;FA;;;%U)(A;;WO;;;BU)", true},
    {"no_access_list", L"O:%U", true},
    {"empty_access_list_means_nobody", L"O:%UD:P", false},
};

class KeyFileAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(KeyFileAccess, OthersWhoMayReadAreFound)
{
    const Descriptor descriptor(GetParam().sddl);
    ASSERT_NE(descriptor.get(), nullptr);
    EXPECT_EQ(win32::othersMayRead(descriptor.get(), descriptor.user()), GetParam().othersMayRead);
}

INSTANTIATE_TEST_SUITE_P(AccessLists, KeyFileAccess, testing::ValuesIn(kAccessLists),
                         [](const auto& info) { return std::string(info.param.what); });

// A null access list lets anybody do anything. (Made by hand: wine reads
// "D:NO_ACCESS_CONTROL" as an empty list.)
TEST(KeyFileAccessList, ThatIsNullLetsAnybodyRead)
{
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    const Descriptor user(L"O:%U");
    EXPECT_TRUE(win32::othersMayRead(&descriptor, user.user()));
}

// What a new key file is made with: owned by the current user, a protected
// access list (the folder's inheritable entries stay out) of one entry
// granting that user everything. Wine keeps no access list of its own (it
// maps one onto the permission bits), so this is checked on the descriptor.
TEST(NewKeyFile, GetsAProtectedAccessListOfItsOwnerAlone)
{
    const std::wstring user = currentUser();
    const Descriptor descriptor(win32::ownerOnlyDescriptor(user));
    ASSERT_NE(descriptor.get(), nullptr);

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);

    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted));
    EXPECT_TRUE(EqualSid(owner, descriptor.user()));

    BOOL present = FALSE;
    PACL list = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.get(), &present, &list, &defaulted));
    ASSERT_TRUE(present && list != nullptr);
    // Every entry, as "type mask SID".
    std::vector<std::wstring> entries;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(GetAce(list, i, &entry));
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        wchar_t* sid = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sid));
        const std::unique_ptr<wchar_t, LocalFreeing> held(sid);
        entries.push_back(std::to_wstring(allowed->Header.AceType) + L" " + std::to_wstring(allowed->Mask) + L" " +
                          sid);
    }
    const std::vector<std::wstring> ownerAlone{std::to_wstring(ACCESS_ALLOWED_ACE_TYPE) + L" " +
                                               std::to_wstring(FILE_ALL_ACCESS) + L" " + user};
    EXPECT_EQ(entries, ownerAlone);
    EXPECT_FALSE(win32::othersMayRead(descriptor.get(), descriptor.user()));
}

}  // namespace
}  // namespace updater::test
