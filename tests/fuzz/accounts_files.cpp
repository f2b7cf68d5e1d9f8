// The account text files as the user, group and share databases build their stores from them:
// /etc/passwd, /etc/shadow, /etc/kivouser.conf, smbpasswd (users), /etc/group and
// /etc/group_desc (groups), smb.conf (shares).
// Input: a byte choosing the file, then its text; the database's other files are valid ones.
// Properties: the files the database writes from its stores name each user, group or share once
// (one record per name); and they are a fixed point: built again from them, it writes them again
// byte for byte (an unused gid index aside, see unused_gid_index).
#include <stdint.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <sdk/group.h>
#include <sdk/share.h>
#include <sdk/unicode.h>
#include <sdk/user.h>

#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

using storalis::fuzz::get_file;
using storalis::fuzz::put_file;

struct TextFile {
    const char *path;
    const char *text;
    mode_t mode;
};

const TextFile kUserFiles[] = {
    {KIVO_PASSWD_PATH,
     "root:x:0:0:root:/root:/bin/sh\nadmin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
     "guest:x:1025:100:Guest:/nonexist:/bin/false\nalice:x:1026:100:Alice\\3a A.:/var/services/homes/alice:/bin/sh\n",
     0644},
    {KIVO_SHADOW_PATH,
     "root:*:19000:0:99999:7:::\nadmin:$1$ab$cd:19000:0:99999:7:::\nguest:*:19000:0:99999:7:::\n"
     "alice:$1$ef$gh:19000:0:99999:7::20000:\n",
     0600},
    {KIVO_USER_CONF_PATH, "#$_@UID__INDEX@_$1026$\nguest:0:\nalice:0:alice@example.com\n", 0644},
    {KIVO_SMBPASSWD_PATH,
     "alice:1026:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:0123456789ABCDEF0123456789ABCDEF:[U          ]:LCT-00000000:\n",
     0600},
};
const TextFile kGroupFiles[] = {
    {KIVO_GROUP_PATH, "root:x:0:\nusers:x:100:admin,alice\nstaff:x:65536:alice\n", 0644},
    {KIVO_GROUP_DESC_PATH, "users:Every user\nstaff:The staff\\3a all of it\n", 0644},
};
const TextFile kShareFiles[] = {
    {KIVO_SMB_CONF_PATH,
     "[global]\n\tworkgroup = WORKGROUP\n\tsecurity = user\n[public]\n\tcomment = Shared\n\tpath = /volume1/public\n"
     "\tguest ok = yes\n\twriteable = yes\n\tbrowseable = yes\n[homes]\n\tbrowseable = no\n",
     0644},
};

constexpr const char *kStores = "/tmp/fuzz-stores";

// The database's files, with the one chosen replaced by the input.
void put_files(const std::vector<TextFile> &files, size_t chosen, std::string_view text)
{
    for (size_t i = 0; i < files.size(); ++i)
        put_file(files[i].path, i == chosen ? text : std::string_view(files[i].text), files[i].mode);
}

// The upper case of the name that begins line (up to sep), as the stores key it.
std::string key_of(std::string_view line, char sep)
{
    const std::string name(line.substr(0, line.find(sep)));
    std::string key(4 * name.size() + 8, '\0');
    if (SLIBUnicodeUTF8StrUpper(name.c_str(), key.data(), static_cast<int>(key.size())) < 0)
        return name;
    return key.c_str();
}

// Whether no two lines of a written file are of the same name: a store holds one record per name.
bool names_once(const std::string &text, bool sections)
{
    std::set<std::string> seen;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (sections ? !line.starts_with('[') : (line.empty() || line.starts_with('#')))
            continue;
        if (!seen.insert(key_of(sections ? line.substr(1) : line, sections ? ']' : ':')).second)
            return false;
    }
    return true;
}

std::string read_files(const std::vector<TextFile> &files, bool sections)
{
    std::string all;
    for (const TextFile &file : files) {
        const std::string text = get_file(file.path);
        FUZZ_CHECK(names_once(text, sections));
        all += text + '\f';
    }
    return all;
}

// Whether the files begin with an /etc/group whose gid index lies outside 65536..95536. That
// stands for no index (the next free gid is then searched from 65536), and the next build takes
// the highest gid of its store instead: perhaps that of a domain group ("\" in its name), which
// the dump leaves out, so the index written next may differ.
bool unused_gid_index(const std::string &files)
{
    constexpr std::string_view kMark = "#$_@GID__INDEX@_$";
    if (!files.starts_with(kMark))
        return false;
    const size_t end = files.find('$', kMark.size());
    if (end == std::string::npos)
        return false;
    long gid = -1;
    std::from_chars(files.data() + kMark.size(), files.data() + end, gid);
    return gid < 65536 || gid > 95536;
}

std::string without_first_line(const std::string &text)
{
    return text.substr(std::min(text.find('\n'), text.size()));
}

// Whether the files written again are those written first.
bool written_again(const std::string &again, const std::string &written)
{
    if (unused_gid_index(written))
        return without_first_line(again) == without_first_line(written);
    return again == written;
}

void fresh_stores()
{
    std::error_code ec;
    std::filesystem::remove_all(kStores, ec);
    std::filesystem::create_directories(kStores, ec);
}

// Builds fresh stores from the files and writes the files from them; false when either failed.
bool build_and_write_users()
{
    fresh_stores();
    KIVOUSERDB *db = nullptr;
    const bool built = KIVOUserDBOpenFile(&db, "/tmp/fuzz-stores/user") >= 0;
    const bool ok = built && KIVOUserDBDump(db) == 0;
    KIVOUserDBClose(db);
    return ok;
}

// The valid files of a database, whatever an earlier input left there; true when one changed.
bool put_valid(std::span<const TextFile> files)
{
    bool changed = false;
    for (const TextFile &file : files) {
        if (get_file(file.path) != file.text) {
            put_file(file.path, file.text, file.mode);
            changed = true;
        }
    }
    return changed;
}

// The users and groups that members and share lists are checked against. A rewrite within the
// second of the last is not seen by its time: the stores are rebuilt.
void valid_users_and_groups(bool groups)
{
    if (put_valid(kUserFiles))
        FUZZ_CHECK(KIVOUserDBRebuild() == 0);
    if (groups && put_valid(kGroupFiles))
        FUZZ_CHECK(KIVOGroupDBRebuild() == 0);
}

bool build_and_write_groups()
{
    valid_users_and_groups(false);
    fresh_stores();
    KIVOGROUPDB *db = nullptr;
    const bool built = KIVOGroupDBOpenFile(&db, "/tmp/fuzz-stores/group") >= 0;
    const bool ok = built && KIVOGroupDBDump(db) == 0;
    KIVOGroupDBClose(db);
    return ok;
}

bool build_and_write_shares()
{
    valid_users_and_groups(true);
    fresh_stores();
    KIVOSHAREDB db{};
    db.pShareDB = KIVOBDbOpenMode("/tmp/fuzz-stores/share", O_RDWR | O_CREAT, 0, 0644);
    FUZZ_CHECK(db.pShareDB != nullptr);
    slib::File conf(fopen(KIVO_SMB_CONF_PATH, "re"));
    const bool ok = conf && KIVOShareDBBuild(conf.get(), &db) == 0 && KIVOShareDBDump(&db) == 0;
    KIVOBDbClose(db.pShareDB);
    return ok;
}

void fixed_point(const std::vector<TextFile> &files, size_t chosen, std::string_view text,
                 const std::function<bool()> &build_and_write, bool sections = false)
{
    put_files(files, chosen, text);
    if (!build_and_write())
        return;
    const std::string written = read_files(files, sections);
    FUZZ_CHECK(build_and_write());
    FUZZ_CHECK(written_again(read_files(files, sections), written));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    const uint8_t choice = in.byte() % 7;
    const std::string_view text = in.rest();
    if (choice < 4) {
        fixed_point({std::begin(kUserFiles), std::end(kUserFiles)}, choice, text, build_and_write_users);
    } else if (choice < 6) {
        fixed_point({std::begin(kGroupFiles), std::end(kGroupFiles)}, choice - 4, text, build_and_write_groups);
    } else {
        fixed_point({std::begin(kShareFiles), std::end(kShareFiles)}, 0, text, build_and_write_shares, true);
    }
    return 0;
}
