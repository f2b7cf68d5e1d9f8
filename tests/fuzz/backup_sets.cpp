// The backup set files /etc/kivonetbkp.conf and /etc/kivolocalbkp.conf, as any text at their
// paths: every set read, and one written back with a new time of its last backup.
// Input: the kind of set, the index of the set to change, the time text ended by a NUL, then the
// file.
// Properties: the sets read all have a name; a set written back reads back with the value set,
// the other sets as they were, and no set is added.
#include <stdint.h>

#include <string>
#include <vector>

#include <sdk/backup.h>

#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

// The name and time of last backup of every set of the kind.
struct Set {
    std::string name;
    std::string time;
    bool operator==(const Set &) const = default;
};

struct Sets {
    void **records = nullptr;
    int count = -1;
    int type;
    explicit Sets(int kind) : type(kind) { count = KIVOBackupConfGetAll(&records, type); }
    ~Sets() { KIVOBackupConfFreeAll(records, count, type); }
    Sets(const Sets &) = delete;
    Sets &operator=(const Sets &) = delete;

    Set at(int i) const
    {
        if (type == BACKUP_TYPE_NETBKP) {
            const auto *set = static_cast<const KIVONETBKPCONF *>(records[i]);
            return {set->name, set->last_bkp_time};
        }
        const auto *set = static_cast<const KIVOLOCALBKPCONF *>(records[i]);
        return {set->name, set->last_bkp_time};
    }
    std::vector<Set> all() const
    {
        std::vector<Set> sets;
        for (int i = 0; i < count; ++i)
            sets.push_back(at(i));
        return sets;
    }
    // Writes set i back under its name with time as its time of last backup.
    int write_back(int i, const char *time) const
    {
        if (type == BACKUP_TYPE_NETBKP) {
            KIVONETBKPCONF set = *static_cast<const KIVONETBKPCONF *>(records[i]);
            set.last_bkp_time = const_cast<char *>(time);
            return KIVONetBkpConfSetOne(set.name, &set);
        }
        KIVOLOCALBKPCONF set = *static_cast<const KIVOLOCALBKPCONF *>(records[i]);
        set.last_bkp_time = const_cast<char *>(time);
        return KIVOLocalBkpConfSetOne(set.name, &set);
    }
};

// A time as the sets hold it: the reader trims blanks around a value.
std::string time_text(std::string text)
{
    const size_t start = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t");
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    const uint8_t kind = in.byte();
    const int type = kind & 1 ? BACKUP_TYPE_LOCALBKP : BACKUP_TYPE_NETBKP;
    const uint8_t index = in.byte();
    const std::string time = time_text(in.text('\0'));
    storalis::fuzz::put_file(type == BACKUP_TYPE_NETBKP ? KIVO_NETBKP_CONF_PATH : KIVO_LOCALBKP_CONF_PATH, in.rest());

    const Sets before(type);
    if (before.count <= 0)
        return 0;
    std::vector<Set> expected = before.all();
    for (const Set &set : expected)
        FUZZ_CHECK(!set.name.empty());
    const int chosen = index % before.count;
    if (before.write_back(chosen, time.c_str()) != 0)
        return 0;
    // A name is one set: in a damaged file that holds it twice, both sections are written.
    const std::string name = expected[chosen].name;
    for (Set &set : expected) {
        if (set.name == name)
            set.time = time;
    }
    const Sets after(type);
    FUZZ_CHECK(after.count == before.count);
    FUZZ_CHECK(after.all() == expected);
    return 0;
}
