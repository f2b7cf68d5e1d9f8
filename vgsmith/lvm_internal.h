// Helpers shared by the LVM functions of vgsmith (not part of its C interface).
#ifndef VGSMITH_LVM_INTERNAL_H
#define VGSMITH_LVM_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/error.h>

#include "vgsmith.h"

namespace vgsmith {

using Argv = std::vector<std::string>;

// Runs argv[0] with the argument vector, no shell, standard streams on
// /dev/null. Returns the exit code as a shell reports it: the program's exit
// status, 128 + signal when a signal ended it, 127 when it could not be run.
// raw_status, when given, receives the wait status (-1 when not started).
int RunCommand(const Argv &argv, int *raw_status = nullptr);

// Runs argv[0] with its standard output on a pipe (input and error on
// /dev/null) and hands each output line, newline included when there is one,
// to on_line until it returns false or the output ends. 0 once the program
// ran, -1 when it could not be started.
int ReadCommandLines(const Argv &argv, const std::function<bool(std::string_view)> &on_line);

// The argument vector as one line, for messages.
std::string CommandText(const Argv &argv);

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
struct MallocDeleter {
    void operator()(void *block) const { std::free(block); }
};
using ListPtr = std::unique_ptr<SLIBSTRLIST, ListDeleter>;
using HashPtr = std::unique_ptr<SLIBSTRHASH, HashDeleter>;
using VgInfoPtr = std::unique_ptr<LVMVgInfo, VgInfoDeleter>;
using PvPtr = std::unique_ptr<LVMPv, MallocDeleter>;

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

// Runs body; an allocation failure inside it sets 0x0200 and gives on_failure,
// so no exception leaves a C function.
template <class Result, class Body>
Result NoThrow(Result on_failure, const char *source, int line, Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        SLIBErrorSet(ERR_OUT_OF_MEMORY, source, line);
        return on_failure;
    }
}

} // namespace vgsmith

#define VGSMITH_NOTHROW(on_failure, ...) vgsmith::NoThrow((on_failure), SLIB_SOURCE, __LINE__, __VA_ARGS__)

#endif
