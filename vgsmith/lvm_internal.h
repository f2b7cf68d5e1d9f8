// Helpers shared by the LVM functions of vgsmith (not part of its C interface).
#ifndef VGSMITH_LVM_INTERNAL_H
#define VGSMITH_LVM_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>

#include "vgsmith.h"

namespace vgsmith {

using Argv = std::vector<std::string>;

// Runs an LVM tool (or rm, dmsetup, blockdev) as vgsmith always does: no shell, the caller's
// environment, standard streams on /dev/null. A program that is not there to be executed
// counts as not started (status -1, shell_status() 127), as a spawn that fails.
slib::RunResult RunTool(const Argv &argv);

// The same with the tool's standard output handed to on_line, line by line (newline included
// when there is one) until it returns false or the output ends. 0 once the tool ran, -1 when
// it could not be started.
int ReadToolLines(const Argv &argv, const std::function<bool(std::string_view)> &on_line);

// A path handed to an LVM tool: absolute (so never read as an option) and
// short enough for the records and files that keep it.
bool IsToolOperand(const char *path);

// Copies text into a fixed field, cut to size - 1 characters, always terminated.
void CopyField(char *field, std::size_t size, std::string_view text);

bool HasPrefix(const char *text, std::string_view prefix);

// text begins with prefix, a decimal number that fits an int, then tail (what
// follows is not looked at, as with sscanf). The number goes to *number.
bool MatchNumbered(const char *text, std::string_view prefix, std::string_view tail, int *number);

// A VG device path the tool may hand to vgremove and rm: "/dev/vg" and a name
// without further "/", short enough for the records.
bool IsVgPath(const char *path);

// The md stripe width in KiB from the RAID type, the member count and the
// chunk size in bytes; -1 for a type without a known layout.
int StripeWidthKiB(int raid_type, int raid_disks, std::uint64_t chunk_bytes);

// pvcreate's metadata option for a stripe width: the area is padded so the
// first extent starts on a stripe ("--metadatasize <stripe-64>K"), or none.
std::string MetadataSizeOption(int stripe_kib);

// One vgs line "  name|uuid\n" split into "/dev/<name>" and the uuid. A line
// without "|" gives an empty uuid; false when it holds no name at all.
bool ParseVgLine(std::string_view line, std::string &name, std::string &uuid);

// One "vgs -o pv_name" line: the path without the indent, newline and the
// padding blanks vgs adds.
std::string ParsePvPathLine(std::string_view line);

struct ListDeleter {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};
struct HashDeleter {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};
struct VgInfoDeleter {
    void operator()(LVMVgInfo *record) const { LVMVgInfoFree(record); }
};
struct VgListDeleter {
    void operator()(LVMVgList *list) const { LVMVgListFree(list); }
};
struct PvSbListDeleter {
    void operator()(LVMPvSbList *list) const { LVMPvSbListFree(list); }
};
struct VgSbListDeleter {
    void operator()(LVMVgSbList *list) const { LVMVgSbListFree(list); }
};
using ListPtr = std::unique_ptr<SLIBSTRLIST, ListDeleter>;
using HashPtr = std::unique_ptr<SLIBSTRHASH, HashDeleter>;
using VgInfoPtr = std::unique_ptr<LVMVgInfo, VgInfoDeleter>;
using PvPtr = slib::Malloced<LVMPv>;

// Calls a library function that may move the block of an owned list or
// hash (it takes the address of the pointer), keeping the ownership right.
template <class Ptr, class Call>
auto WithAddress(Ptr &owner, Call &&call)
{
    auto *raw = owner.release();
    auto result = call(&raw);
    owner.reset(raw);
    return result;
}

// Number of items of a string list (0 for none).
inline int ListCount(const SLIBSTRLIST *list) { return list ? static_cast<int>(list->count) : 0; }

int VgSbListPush(LVMVgSbList **head, LVMVgSb *record);

} // namespace vgsmith

#endif
