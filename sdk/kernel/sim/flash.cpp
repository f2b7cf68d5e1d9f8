// The simulated flash: a whole-flash image behind the device files. Device
// files are the truth between kernel calls (plain I/O reaches them); before a
// request that moves partitions they are flushed into the image, afterwards
// every device file is rewritten from its extent.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "sim.h"

namespace ksim {
namespace {

bool exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Bytes [address, address + size) of the image, clipped to it.
std::string_view extent(const std::string &flash, const MtdPart &part)
{
    // An extent that starts past the image is empty, and substr clips one that runs past the end.
    // For example, address 0x100 and size 0x200 on a 0x180-byte image give 0x80 bytes.
    if (part.address >= flash.size())
        return {};
    return std::string_view(flash).substr(static_cast<size_t>(part.address), part.size);
}

// Reads the image at most once per session. A shorter image is padded with 0xFF (erased) up to
// flash_size, and a longer one is cut down to it.
bool load_flash(Session &session)
{
    if (session.flash_loaded)
        return true;
    std::string image;
    if (!read_file(session.image_path(), &image))
        return false;
    image.resize(static_cast<size_t>(session.state.flash_size), '\xFF');
    session.flash = std::move(image);
    session.flash_loaded = true;
    return true;
}

// The image made from whatever the device files hold (missing ones read as erased).
bool create_flash(Session &session)
{
    std::string image(static_cast<size_t>(session.state.flash_size), '\xFF');
    for (const auto &part : session.state.mtd) {
        std::string bytes;
        if (!read_file(session.device_path(part.device), &bytes)) {
            // A missing device file falls back to the partition's content file, resolved against
            // the state file's directory. With no content file the partition stays erased; any
            // other read error aborts.
            if (errno != ENOENT)
                return false;
            if (part.content.empty())
                continue;
            if (!read_file(resolve(dir_of(session.state_path), part.content), &bytes))
                return false;
        }
        // Bytes beyond the partition's extent, or beyond the image, are dropped.
        size_t length = std::min<size_t>(bytes.size(), extent(image, part).size());
        std::copy_n(bytes.begin(), length, image.begin() + static_cast<std::ptrdiff_t>(part.address));
    }
    // The image is written to disk before the session adopts it, so after a failed write the
    // session has no flash loaded.
    if (!write_in_place(session.image_path(), image))
        return false;
    session.flash = std::move(image);
    session.flash_loaded = true;
    return true;
}

// Bytes of the extent after the last byte that is not 0xFF.
uint32_t data_length(std::string_view bytes)
{
    // For example, bytes 41 42 FF FF give 2, and an all-0xFF extent gives 0.
    size_t last = bytes.find_last_not_of('\xFF');
    return last == std::string_view::npos ? 0u : static_cast<uint32_t>(last + 1);
}

// A device file seen as changed: its partition index, its contents, and its modification time,
// which orders copies of overlapping partitions.
struct Written {
    size_t index;
    std::string bytes;
    struct timespec mtime;
};

}  // namespace

uint64_t content_sum(std::string_view bytes)
{
    // The C++ library's byte hash: fast also in unoptimised builds, and the
    // same in every process of one host, which is all the sums need.
    return static_cast<uint64_t>(std::hash<std::string_view>{}(bytes));
}

std::string Session::image_path() const
{
    // Without an image name, the image sits beside the state file with .flash appended. A relative
    // name is taken from the state file's directory.
    return state.image.empty() ? state_path + ".flash" : resolve(dir_of(state_path), state.image);
}

// Creates any missing md device file as an empty file. For MTD, a missing image is built from the
// device files and every device file is then rewritten. Otherwise device files are rewritten only
// when at least one of them is missing.
bool ensure_devices(Session &session)
{
    for (const auto &md : session.state.md)
        if (!exists(session.device_path(md.device)) && !write_in_place(session.device_path(md.device), ""))
            return false;
    if (session.state.mtd.empty())
        return true;
    if (!exists(session.image_path()))
        return create_flash(session) && materialize_devices(session);
    bool all_present = std::all_of(session.state.mtd.begin(), session.state.mtd.end(),
                                   [&](const MtdPart &part) { return exists(session.device_path(part.device)); });
    return all_present || materialize_devices(session);
}

// Copies device files whose contents changed into the image, updates single-layout data lengths,
// marks the session dirty, and rewrites the image file. If nothing changed, it returns without
// writing.
bool flush_devices(Session &session)
{
    if (!load_flash(session))
        return false;
    std::vector<Written> written;
    for (size_t i = 0; i < session.state.mtd.size(); ++i) {
        const MtdPart &part = session.state.mtd[i];
        std::string path = session.device_path(part.device);
        Written w{i, {}, {}};
        if (!read_file(path, &w.bytes)) {
            if (errno == ENOENT)
                continue;
            return false;
        }
        std::string_view old = extent(session.flash, part);
        // With a recorded sum, any hash difference counts as a change. Without one, only the
        // common prefix of the file and the extent is compared.
        bool changed = part.sum ? content_sum(w.bytes) != *part.sum
                                : std::string_view(w.bytes).substr(0, old.size()) != old.substr(0, std::min(old.size(), w.bytes.size()));
        struct stat st {};
        // A changed file whose stat fails is left out of the copy.
        if (changed && ::stat(path.c_str(), &st) == 0) {
            w.mtime = st.st_mtim;
            written.push_back(std::move(w));
        }
    }
    if (written.empty())
        return true;
    // Where written partitions overlap, the one written last wins.
    std::stable_sort(written.begin(), written.end(), [](const Written &a, const Written &b) {
        // Oldest modification time first, comparing seconds and then nanoseconds. Equal times keep
        // partition order.
        return a.mtime.tv_sec != b.mtime.tv_sec ? a.mtime.tv_sec < b.mtime.tv_sec : a.mtime.tv_nsec < b.mtime.tv_nsec;
    });
    for (const auto &w : written) {
        MtdPart &part = session.state.mtd[w.index];
        size_t length = std::min(w.bytes.size(), extent(session.flash, part).size());
        std::copy_n(w.bytes.begin(), length, session.flash.begin() + static_cast<std::ptrdiff_t>(part.address));
    }
    // Only the single layout tracks data lengths. Each written partition's length becomes the
    // offset just past its last non-0xFF byte.
    for (const auto &w : written) {
        MtdPart &part = session.state.mtd[w.index];
        if (session.state.layout == Layout::single)
            part.data = data_length(extent(session.flash, part));
    }
    session.dirty = true;
    return write_in_place(session.image_path(), session.flash);
}

namespace {

// Little-endian: bytes 01 02 00 00 at the offset give 0x201.
uint32_t le32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Lays every partition that a directory record names out at that record's extent.
void place_from_directory(State &state, std::string_view directory)
{
    // A record whose first byte is 0xFF ends the directory, and a trailing partial record is
    // ignored.
    for (size_t at = 0; at + KERNEL_FIS_RECORD_SIZE <= directory.size(); at += KERNEL_FIS_RECORD_SIZE) {
        if (static_cast<unsigned char>(directory[at]) == 0xFF)
            return;
        const std::string_view record = directory.substr(at, KERNEL_FIS_RECORD_SIZE);
        // The name is at most KERNEL_FIS_NAME_LENGTH bytes and is cut at the first NUL.
        const std::string name(record.data(), strnlen(record.data(), KERNEL_FIS_NAME_LENGTH));
        // The address is at offset 0x10 and the size at 0x18. Their sum is taken in 64 bits, so a
        // record reaching past flash_size is skipped rather than wrapping.
        const uint64_t address = le32(record, 0x10), size = le32(record, 0x18);
        if (address + size > state.flash_size)
            continue;
        for (auto &part : state.mtd) {
            // Names match regardless of case, and directory partitions never move. When several
            // records match, the last one read sets the extent.
            if (!part.fis && strcasecmp(part.name.c_str(), name.c_str()) == 0) {
                part.address = address;
                part.size = static_cast<uint32_t>(size);
            }
        }
    }
}

}  // namespace

// Flushes device-file writes into the image. In the fis layout it then places partitions from each
// directory partition's extent, and finally rewrites device files from the resulting extents.
bool boot_flash(Session &session)
{
    if (session.state.mtd.empty())
        return true;
    if (!flush_devices(session))
        return false;
    if (session.state.layout == Layout::fis) {
        for (const auto &part : session.state.mtd)
            if (part.fis)
                place_from_directory(session.state, extent(session.flash, part));
    }
    session.dirty = true;
    return materialize_devices(session);
}

// Rewrites only the device files that are missing or differ from their extent. It records each
// extent's hash so flush_devices can spot later writes, and marks the session dirty when a sum
// changes.
bool materialize_devices(Session &session)
{
    if (!load_flash(session))
        return false;
    for (auto &part : session.state.mtd) {
        std::string path = session.device_path(part.device);
        std::string_view want = extent(session.flash, part);
        std::string have;
        bool present = read_file(path, &have);
        if (!present && errno != ENOENT)
            return false;
        if (!present || have != want) {
            if (!write_in_place(path, want))
                return false;
        }
        uint64_t sum = content_sum(want);
        if (part.sum != sum) {
            part.sum = sum;
            session.dirty = true;
        }
    }
    return true;
}

}  // namespace ksim
