// Sandboxed tests of the account databases: the account files live at fixed paths under /etc and
// /usr/kivo, which the sandbox makes the test's own. AccountFiles holds a small appliance's
// files (say only what differs); AccountsTest writes them before each test.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/strlist.h>

#include "sandbox_fixture.h"

namespace accounts_test {

inline constexpr const char *kPasswd = "/etc/passwd";
inline constexpr const char *kShadow = "/etc/shadow";
inline constexpr const char *kUserConf = "/etc/kivouser.conf";
inline constexpr const char *kSmbPasswd = "/usr/kivo/etc/private/smbpasswd";
inline constexpr const char *kDomainUsers = "/usr/kivo/etc/private/domain_user";
inline constexpr const char *kGroup = "/etc/group";
inline constexpr const char *kGroupDesc = "/etc/group_desc";
inline constexpr const char *kSmbConf = "/usr/kivo/etc/smb.conf";
inline constexpr const char *kInfo = "/etc/kivoinfo.conf";
inline constexpr const char *kInfoDefaults = "/etc.defaults/kivoinfo.conf";

// LM and NT hashes (upper-case hex) of the password "secret".
inline constexpr const char *kSecretLm = "552902031BEDE9EFAAD3B435B51404EE";
inline constexpr const char *kSecretNt = "878D8014606CDA29677A44EFA1353FC7";

// The account files of a small appliance: root and the system accounts, the admin (1024), the
// guest (1025) and one user with a description holding ":" (encoded ";,").
struct AccountFiles {
    std::string passwd = "root:x:0:0:root:/root:/bin/sh\n"
                         "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                         "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                         "guest:x:1025:100:Guest:/nonexist:/bin/sh\n"
                         "Alice:x:1026:100:Sales;, EMEA:/var/services/homes/Alice:/bin/sh\n";
    std::string shadow = "root:*:10933:0:99999:7:::\n"
                         "daemon:*:10933:0:99999:7:::\n"
                         "admin:$1$ab$hvCg9rpEOpYmw5GjQrXwb1:10933:0:99999:7:::\n"
                         "guest:*:10933:100000:99999:7:::\n"
                         "Alice:$1$cd$mCpRsz3qJDQu0M.7q6YY6.:10933:0:99999:7::20000:\n";
    std::string user_conf = "#$_@UID__INDEX@_$1026$\n"
                            "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
                            "guest:0:\n"
                            "Alice:0:alice@example.com\n";
    std::string smbpasswd = "admin:1024:552902031BEDE9EFAAD3B435B51404EE:878D8014606CDA29677A44EFA1353FC7:"
                            "[U          ]:LCT-5F000000:\n"
                            "guest:1025:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:"
                            "[U          ]:LCT-5F000000:\n"
                            "Alice:1026:552902031BEDE9EFAAD3B435B51404EE:878D8014606CDA29677A44EFA1353FC7:"
                            "[U          ]:LCT-5F000000:\n";
    std::string group = "root:x:0:\n"
                        "daemon:x:1:\n"
                        "users:x:100:admin,guest,Alice\n"
                        "administrators:x:101:admin\n";
    std::string group_desc = "users:All users\n";
    std::string smb_conf = "[global]\n\tworkgroup=\"WORKGROUP\"\n\tsecurity=\"user\"\n";
    std::string info = "runsamba=\"yes\"\nuserHomeEnable=\"no\"\ncodepage=\"enu\"\n";
    std::string info_defaults = "guestsupport=\"yes\"\nmaxaccounts=\"2048\"\nsupport_download=\"no\"\n";
    std::string domain_users; // written when not empty
};

// Writes the account files into the sandbox (shadow and smbpasswd 0600, as on the appliance).
inline void write_account_files(storalis::test::Sandbox &sb, const AccountFiles &files)
{
    sb.write(kPasswd, files.passwd);
    sb.write(kShadow, files.shadow, 0600);
    sb.write(kUserConf, files.user_conf);
    sb.write(kSmbPasswd, files.smbpasswd, 0600);
    sb.write(kGroup, files.group);
    sb.write(kGroupDesc, files.group_desc);
    sb.write(kSmbConf, files.smb_conf);
    sb.write(kInfo, files.info);
    sb.write(kInfoDefaults, files.info_defaults);
    if (!files.domain_users.empty())
        sb.write(kDomainUsers, files.domain_users, 0600);
}

// The smb.conf global section of a member of the Windows domain "CORP".
inline std::string domain_member_smb_conf()
{
    return "[global]\n\tworkgroup=\"CORP\"\n\tsecurity=\"domain\"\n";
}

// Gives a file a modification time in the past (seconds ago), as an edit made earlier would.
inline void age_file(const char *path, int seconds)
{
    struct timeval times[2] = {};
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - seconds;
    utimes(path, times);
}

// The items of a string list.
inline std::vector<std::string> items(const SLIBSTRLIST *list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i)
        out.emplace_back(SLIBSzListGet(list, static_cast<int>(i)));
    return out;
}

class AccountsTest : public storalis::test::SandboxFixture {
public:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped())
            return;
        write_account_files(sb(), files);
    }

protected:
    AccountFiles files;
};

} // namespace accounts_test
