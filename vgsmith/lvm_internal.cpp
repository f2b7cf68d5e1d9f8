/*
 * Helpers shared by the LVM wrappers. Run and its two front ends start a tool silently, either
 * keeping the result or streaming its output to a callback. The other helpers check and split
 * paths and text before or after those runs: numbered device names, fixed-size record fields, vgs
 * output lines, and the md stripe width that becomes pvcreate's metadata option.
 */
#include "lvm_internal.h"

#include <cstring>

namespace vgsmith {
namespace {

// Forces quiet on every run; a result that did not execute is replaced by a default-constructed
// RunResult, so callers never see a status from a program that never ran.
slib::RunResult Run(const Argv &argv, slib::RunOptions options)
{
    options.quiet = true;
    const slib::RunResult ran = slib::run_program(argv, options);
    // A tool that could not be executed was not started, apart from a tool's own exit status 127.
    return ran.executed() ? ran : slib::RunResult{};
}

} // namespace

slib::RunResult RunTool(const Argv &argv) { return Run(argv, {}); }

int ReadToolLines(const Argv &argv, const std::function<bool(std::string_view)> &on_line)
{
    slib::RunOptions options;
    options.on_output_line = on_line;
    // Only whether the tool started matters here; its exit status is not checked, so a tool that
    // ran and failed still gives 0.
    return Run(argv, options).started() ? 0 : -1;
}

bool IsToolOperand(const char *path)
{
    // Example: "/dev/md2" passes, while "md2", "-f" and a path of LVM_PATH_MAX characters or more
    // fail.
    return path && path[0] == '/' && std::strlen(path) < LVM_PATH_MAX;
}

void CopyField(char *field, std::size_t size, std::string_view text)
{
    if (size == 0)
        return;
    // Example: with size 4, text "abcdef" becomes "abc" plus the terminator; with size 1 only the
    // terminator is written.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n > 0)
        std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool HasPrefix(const char *text, std::string_view prefix)
{
    // substr stops at the text's length, so a text shorter than prefix compares unequal instead of
    // throwing.
    return text && std::string_view(text).substr(0, prefix.size()) == prefix;
}

bool MatchNumbered(const char *text, std::string_view prefix, std::string_view tail, int *number)
{
    if (!text || !HasPrefix(text, prefix))
        return false;
    std::string_view rest(text + prefix.size());
    std::size_t digits = 0;
    long long value = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        value = value * 10 + (rest[digits] - '0');
        // Checked after each digit, so the value never grows past long long;
        // "/dev/vg2147483648/lv" is rejected.
        if (value > 0x7fffffff)
            return false;
        ++digits;
    }
    // Example: "/dev/vg12/lv" with prefix "/dev/vg" and tail "/lv" gives 12, while "/dev/vg/lv"
    // fails because it has no digits; an empty tail always matches.
    if (digits == 0 || rest.substr(digits, tail.size()) != tail)
        return false;
    *number = static_cast<int>(value);
    return true;
}

bool IsVgPath(const char *path)
{
    if (!HasPrefix(path, "/dev/vg") || std::strlen(path) >= LVM_PATH_MAX)
        return false;
    // path + 5 is just past "/dev/", so any later slash, as in "/dev/vg1/lv", means it is not a VG
    // path.
    return std::strchr(path + 5, '/') == nullptr;
}

int StripeWidthKiB(int raid_type, int raid_disks, std::uint64_t chunk_bytes)
{
    int adjust = 0;
    switch (raid_type) {
    case 2: // RAID 1
    case 5: // linear
        return 0;
    case 1: adjust = 0; break;  // RAID 0
    case 3: adjust = -1; break; // RAID 5
    case 4: adjust = -2; break; // RAID 6
    default: return -1;
    }
    // Example: RAID 5 with 4 disks and 64 KiB chunks gives 3 data disks, 196608 bytes, 192 KiB.
    long long data_disks = static_cast<long long>(raid_disks) + adjust;
    if (data_disks <= 0)
        return 0;
    std::uint64_t bytes = chunk_bytes * static_cast<std::uint64_t>(data_disks);
    // Only the low 32 bits of the KiB count are kept before the clamp.
    std::uint64_t kib = (bytes >> 10) & 0xffffffffu;
    // The width feeds a signed result: clamp what no array can have.
    return kib > 0x7fffffffu ? 0x7fffffff : static_cast<int>(kib);
}

std::string MetadataSizeOption(int stripe_kib)
{
    // Example: 192 gives "--metadatasize 128K"; 64 or less, including 0 and -1, gives an empty
    // string.
    if (stripe_kib <= 64)
        return {};
    return "--metadatasize " + std::to_string(stripe_kib - 64) + "K";
}

bool ParseVgLine(std::string_view line, std::string &name, std::string &uuid)
{
    // Only the first line counts, and its first two characters are dropped as the indent without
    // being checked. Example: "  vg1|abc\n" gives "/dev/vg1" and "abc".
    line = line.substr(0, line.find('\n'));
    if (line.size() <= 2)
        return false;
    line.remove_prefix(2);
    std::size_t bar = line.find('|');
    std::string_view vg = line.substr(0, bar);
    if (vg.empty())
        return false;
    name = "/dev/";
    name += vg;
    uuid = bar == std::string_view::npos ? std::string() : std::string(line.substr(bar + 1));
    return true;
}

std::string ParsePvPathLine(std::string_view line)
{
    line = line.substr(0, line.find('\n'));
    if (line.size() <= 2)
        return {};
    line.remove_prefix(2);
    // Trailing blanks, tabs and carriage returns are cut; a line made only of those gives an empty
    // string.
    std::size_t end = line.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string() : std::string(line.substr(0, end + 1));
}

} // namespace vgsmith
