/*
 * Runs sfdisk to list one partition of a disk in sectors and splits the first output line into
 * whitespace fields. A leading "/dev/" is stripped and the rest must pass a character whitelist
 * before it goes into the command line.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sdk/internal/toolkit.h>

#include "analysis/analysis.h"
#include "run/run.h"

namespace {

constexpr std::string_view kDevPrefix = "/dev/";

// The disk name goes into a shell command line: only a plain device name is taken.
bool IsPlainDeviceName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '/' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns the second field, or -1 on any failure. start and id are set only when non-null. For
// example, the line "63 273042 83" gives start 63, id 0x83 (parsed as hex) and returns 273042.
extern "C" long long RCPartitionConfigs(int part, const char *disk, unsigned long *start, unsigned int *id)
{
    if (part <= 0 || disk == nullptr) {
        return -1;
    }
    std::string_view name(disk);
    if (name.starts_with(kDevPrefix)) {
        name.remove_prefix(kDevPrefix.size());
    }
    if (!IsPlainDeviceName(name)) {
        return -1;
    }
    char command[160];
    const int length = snprintf(command, sizeof(command), "/sbin/sfdisk -l -uS -N%d /dev/%.*s", part,
                                static_cast<int>(name.size()), name.data());
    // A truncated command would name a different device, so truncation fails instead of running
    // it.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(command)) {
        return -1;
    }
    slib::Pipe pipe(popen(command, "r"));
    if (!pipe) {
        return -1;
    }
    char line[64];
    if (fgets(line, sizeof(line), pipe.get()) == nullptr) {
        return -1;
    }
    char *saved = nullptr;
    const char *fields[3] = {};
    // Fewer than three fields, as on an empty or malformed line, fails before any output is
    // written.
    for (int i = 0; i < 3; ++i) {
        fields[i] = strtok_r(i == 0 ? line : nullptr, " \t\n", &saved);
        if (fields[i] == nullptr) {
            return -1;
        }
    }
    if (start != nullptr) {
        *start = strtoul(fields[0], nullptr, 10);
    }
    if (id != nullptr) {
        *id = static_cast<unsigned int>(strtoul(fields[2], nullptr, 16));
    }
    return strtoll(fields[1], nullptr, 10);
}
