// The texts the RAID area reads from sysfs: a member directory ".../dev-<name>" with its "state"
// and "slot" files becomes the member "/dev/<name>" with the status its state words say (only
// whole comma-separated words count, trailing blanks aside), the first line of a file is read within its buffer, and
// the array status of any slot count and member list is one of the three, crashed on an error.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sdk/raid.h>

#include "fuzz_support.h"

namespace {

bool has_word(const std::string &list, const std::string &word)
{
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        // The kernel may pad a word with blanks.
        std::string item = list.substr(at, end - at);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\n'))
            item.pop_back();
        if (item == word)
            return true;
        at = end + 1;
    }
    return false;
}

// The first line as fgets into length bytes gives it, without its line feed; none when empty.
bool first_line(const std::string &text, size_t length, std::string &line)
{
    if (text.empty())
        return false;
    const size_t end = text.find('\n');
    line = text.substr(0, std::min(end == std::string::npos ? text.size() : end + 1, length - 1));
    line = line.substr(0, line.find_first_of(std::string("\n\0", 2)));
    return true;
}

int model_status(const std::string &state, const std::string &slot)
{
    if (has_word(state, "faulty"))
        return KIVO_RAID_DISK_FAULTY;
    if (has_word(state, "error"))
        return KIVO_RAID_DISK_ERROR;
    if (has_word(state, "in_sync"))
        return KIVO_RAID_DISK_IN_SYNC;
    if (has_word(state, "spare"))
        return has_word(slot, "none") ? KIVO_RAID_DISK_SPARE_NO_SLOT : KIVO_RAID_DISK_SPARE_SLOT;
    return KIVO_RAID_DISK_IN_SYNC;
}

void check_status(const mdu_array_info_t &info, const KIVO_RAID_DISK *list)
{
    int members = 0, active = 0, errors = 0;
    for (const KIVO_RAID_DISK *disk = list; disk; disk = disk->next) {
        ++members;
        active += disk->status == KIVO_RAID_DISK_IN_SYNC;
        errors += disk->status == KIVO_RAID_DISK_ERROR;
    }
    int status = 0;
    FUZZ_CHECK(KIVORaidDecideStatus(&info, list, &status) == 0);
    FUZZ_CHECK(status >= KIVO_RAID_STATUS_NORMAL && status <= KIVO_RAID_STATUS_CRASHED);
    if (errors > 0 || members == 0)
        FUZZ_CHECK(status == KIVO_RAID_STATUS_CRASHED);
    else if (active >= info.raid_disks)
        FUZZ_CHECK(status == KIVO_RAID_STATUS_NORMAL);
    else if (info.level == 0)
        FUZZ_CHECK(status == KIVO_RAID_STATUS_CRASHED);
}

int32_t word(storalis::fuzz::Input &in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | in.byte();
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const storalis::fuzz::ScratchDir dir;
    storalis::fuzz::Input in(data, size);
    mdu_array_info_t info{};
    info.level = word(in);
    info.raid_disks = word(in);
    const int extra = in.byte() % 8;
    const std::string name = in.text('/').substr(0, 200);
    const std::string state = in.text('\x01');
    const std::string slot = in.text('\x01');
    const std::string member = dir.file("dev-" + name);
    mkdir(member.c_str(), 0700);
    dir.put("dev-" + name + "/state", state);
    dir.put("dev-" + name + "/slot", slot);

    char line[32];
    std::string expected_state, expected_slot;
    const bool state_read = first_line(state, sizeof line, expected_state);
    FUZZ_CHECK((KIVORaidFileReadLine((member + "/state").c_str(), line, sizeof line) == 0) == state_read);
    if (state_read)
        FUZZ_CHECK(expected_state == line);
    first_line(slot, sizeof line, expected_slot);

    KIVO_RAID_DISK *list = nullptr;
    KIVO_RAID_DISK *disk = nullptr;
    const bool named = !name.empty() && name.size() + sizeof("/dev/") <= KIVO_RAID_PATH_MAX;
    const bool slot_needed = !has_word(expected_state, "faulty") && !has_word(expected_state, "error") &&
                             !has_word(expected_state, "in_sync") && has_word(expected_state, "spare");
    const bool readable = named && state_read && (!slot_needed || !slot.empty());
    FUZZ_CHECK((KIVORaidDiskCreate(member.c_str(), &disk) == 0) == readable);
    if (readable) {
        FUZZ_CHECK("/dev/" + name == disk->path);
        FUZZ_CHECK(disk->status == model_status(expected_state, expected_slot));
        FUZZ_CHECK(KIVORaidDiskListPush(&list, disk) == 0);
    }
    for (int i = 0; i < extra; ++i) {
        auto *more = static_cast<KIVO_RAID_DISK *>(calloc(1, sizeof(KIVO_RAID_DISK)));
        FUZZ_CHECK(more != nullptr);
        more->status = in.byte() % 5;
        FUZZ_CHECK(KIVORaidDiskListPush(&list, more) == 0);
    }
    check_status(info, list);
    KIVORaidDiskListFree(list);
    unlink((member + "/state").c_str());
    unlink((member + "/slot").c_str());
    rmdir(member.c_str());
    return 0;
}
