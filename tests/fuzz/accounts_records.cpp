// Record-store values as the account databases read them back: a user's passwd, shadow and misc
// lines, a group's text, a packed share record and the packed string list of a reserved smb.conf
// section, whatever bytes the store holds.
// Input: a byte choosing the kind, then the value(s): the user's three lines each ended by a NUL;
// the group text; the share record's bytes; the list's bytes.
// Properties: a value that reads back gives a record that, stored again in its own form, reads
// back the same (users and groups through their lines, shares packed again byte for byte); a
// reserved section written to smb.conf, read back and written again, is then written the same
// each time.
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <sdk/db.h>
#include <sdk/group.h>
#include <sdk/share.h>
#include <sdk/strutil.h>
#include <sdk/user.h>

#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

using storalis::fuzz::get_file;
using storalis::fuzz::Input;

// ---- users ----

KIVOUSERDB *g_users = nullptr;
constexpr char kUserKey[] = "FUZZ";

void put_value(KIVOBDB *store, std::string_view value)
{
    KIVOBDbDelete(store, kUserKey, sizeof kUserKey);
    // The store keeps no empty value: none is a missing record.
    if (!value.empty())
        FUZZ_CHECK(KIVOBDbSet(store, kUserKey, sizeof kUserKey, value.data(), static_cast<int>(value.size())) == 0);
}

struct UserFields {
    std::string name, password, description, home, shell, mail;
    int uid, gid, expire, no_change, type, privilege;
    bool operator==(const UserFields &) const = default;
};

UserFields fields_of(const KIVOUSER &u)
{
    return {u.szName,  u.szPassword, u.szDescription, u.szHome,   u.szShell, u.szMail,
            u.uid,     u.gid,        u.expire,        u.noChange, u.type,    u.privilege};
}

std::string encoded(const std::string &text)
{
    std::string out(2 * text.size() + 1, '\0');
    const int length = SLIBStrEncodeColon(text.c_str(), out.data(), static_cast<int>(out.size()));
    FUZZ_CHECK(length >= 0);
    out.resize(static_cast<size_t>(length));
    return out;
}

// The record's lines as the files hold them.
void store_user(const UserFields &u)
{
    const std::string name = u.name;
    put_value(g_users->pPWDName, name + ":x:" + std::to_string(u.uid) + ":" + std::to_string(u.gid) + ":" +
                                     encoded(u.description) + ":" + u.home + ":" + u.shell + '\0');
    put_value(g_users->pPWDShadow, name + ":" + u.password + ":0:0:" + (u.no_change ? "0" : "99999") + ":7::" +
                                       std::to_string(u.expire) + ":" + '\0');
    put_value(g_users->pPWDKivoser, name + ":" + std::to_string(u.privilege) + ":" + u.mail + '\0');
}

bool read_user(UserFields &fields)
{
    KIVOUSER *raw = nullptr;
    const int rc = KIVOUserDBGet(g_users, kUserKey, &raw);
    slib::Malloced<KIVOUSER> user(raw);
    if (rc != 0)
        return false;
    fields = fields_of(*user);
    return true;
}

void user_lines(Input &in)
{
    put_value(g_users->pPWDName, in.text('\0'));
    put_value(g_users->pPWDShadow, in.text('\0'));
    put_value(g_users->pPWDKivoser, in.rest());
    UserFields first;
    if (!read_user(first))
        return;
    store_user(first);
    UserFields again;
    FUZZ_CHECK(read_user(again));
    FUZZ_CHECK(again == first);
}

// ---- groups ----

struct GroupFields {
    std::string name;
    int gid;
    std::vector<std::string> members;
    bool operator==(const GroupFields &) const = default;
};

bool unpack_group(const std::string &text, GroupFields &fields)
{
    KIVOGROUP *raw = nullptr;
    const int rc = KIVOGroupDBUnpack(text.c_str(), &raw);
    slib::Malloced<KIVOGROUP> group(raw);
    if (rc != 0)
        return false;
    fields = {group->szName, group->gid, {}};
    for (char **member = group->pszMember; *member != nullptr; ++member)
        fields.members.emplace_back(*member);
    return true;
}

void group_text(Input &in)
{
    GroupFields first;
    if (!unpack_group(in.all(), first))
        return;
    std::string text = first.name + ":x:" + std::to_string(first.gid) + ":";
    for (size_t i = 0; i < first.members.size(); ++i)
        text += (i ? "," : "") + first.members[i];
    GroupFields again;
    FUZZ_CHECK(unpack_group(text, again));
    FUZZ_CHECK(again == first);
}

// ---- shares ----

std::string packed_share(const KIVOSHARE &share)
{
    void *buf = nullptr;
    int len = 0;
    FUZZ_CHECK(KIVOShareDBPack(&share, &buf, &len) == 0);
    slib::Malloced<void> owned(buf);
    return std::string(static_cast<const char *>(buf), static_cast<size_t>(len));
}

void share_record(Input &in)
{
    const std::string bytes(in.rest());
    KIVOSHARE *raw = nullptr;
    const int rc = KIVOShareDBUnPack(bytes.data(), static_cast<int>(bytes.size()), &raw);
    slib::Malloced<KIVOSHARE> share(raw);
    if (rc != 0)
        return;
    const std::string packed = packed_share(*share);
    raw = nullptr;
    FUZZ_CHECK(KIVOShareDBUnPack(packed.data(), static_cast<int>(packed.size()), &raw) == 0);
    slib::Malloced<KIVOSHARE> again(raw);
    FUZZ_CHECK(packed_share(*again) == packed);
}

// ---- a reserved section's list, through smb.conf ----

constexpr const char *kStore = "/tmp/fuzz.kivoshare";

struct ShareDb {
    KIVOSHAREDB db{};
    ShareDb()
    {
        unlink(kStore);
        db.pShareDB = KIVOBDbOpenMode(kStore, O_RDWR | O_CREAT, 0, 0644);
        FUZZ_CHECK(db.pShareDB != nullptr);
    }
    ~ShareDb() { KIVOBDbClose(db.pShareDB); }
};

// Builds a fresh store from smb.conf and writes smb.conf from it; its text.
std::string rebuilt()
{
    ShareDb store;
    {
        slib::File conf(fopen(KIVO_SMB_CONF_PATH, "re"));
        FUZZ_CHECK(conf && KIVOShareDBBuild(conf.get(), &store.db) == 0);
    }
    FUZZ_CHECK(KIVOShareDBDump(&store.db) == 0);
    return get_file(KIVO_SMB_CONF_PATH);
}

void reserved_list(Input &in)
{
    const std::string bytes(in.rest());
    if (bytes.empty())
        return; // the store keeps no empty value
    {
        ShareDb store;
        static const char key[] = "#global";
        FUZZ_CHECK(KIVOBDbSet(store.db.pShareDB, key, sizeof key, bytes.data(), static_cast<int>(bytes.size())) == 0);
        if (KIVOShareDBDump(&store.db) != 0)
            return;
    }
    // Read back, the lines lose the blanks around them; from then on the text stays.
    const std::string written = rebuilt();
    FUZZ_CHECK(rebuilt() == written);
}

}  // namespace

void storalis::fuzz::prepare_appliance()
{
    storalis::fuzz::put_file("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n");
    storalis::fuzz::put_file("/etc/shadow", "root:*:19000:0:99999:7:::\n", 0600);
    storalis::fuzz::put_file("/etc/group", "root:x:0:\nusers:x:100:\n");
    storalis::fuzz::put_file(KIVO_SMB_CONF_PATH, "[global]\n\tworkgroup = WORKGROUP\n");
    FUZZ_CHECK(KIVOUserDBOpenFile(&g_users, "/tmp/fuzz.db.user") >= 0);
    atexit([] { KIVOUserDBClose(g_users); });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    switch (in.byte() % 4) {
    case 0:
        user_lines(in);
        break;
    case 1:
        group_text(in);
        break;
    case 2:
        share_record(in);
        break;
    default:
        reserved_list(in);
        break;
    }
    return 0;
}
