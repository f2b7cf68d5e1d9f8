/*
 * Small helpers shared by the flash code. They read a whole buffer from a file and write a whole
 * buffer to an MTD device, retrying on EINTR, and compare FIS directory names without regard to
 * case. They also build paths under the work directory and its backup directory, build and run dd
 * commands, check that each planned image fits its partition, and rewrite one FIS entry. A single
 * process-wide counter tracks bytes written and reports them as progress between 60 and 100.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sdk/kernel.h>
#include <sdk/mtd.h>

#include "flash/flash.h"
#include "run/run.h"

namespace flash {

// Returns fewer than size bytes only when end of file comes first. A read error returns -1 even if
// some bytes had already arrived, and their count is not reported.
ssize_t read_full(int fd, void *buffer, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, static_cast<char *>(buffer) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// A write that returns 0 fails like a negative one, so a device that stops taking bytes ends the
// loop instead of spinning. EINTR retries the same remainder.
bool write_to_flash(int fd, const void *buffer, size_t size)
{
    size_t put = 0;
    while (put < size) {
        const ssize_t n = KernelMtdWrite(fd, static_cast<const char *>(buffer) + put, size - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        put += size_t(n);
    }
    return true;
}

std::string_view fis_name(const FIS_DIR_ENTRY &entry)
{
    // FIS names sit in a fixed-size field. strnlen stops at the field's end, so a name that fills
    // the whole field gives a view of all of it with no terminator.
    return {entry.name, strnlen(entry.name, sizeof entry.name)};
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only; every other byte must match exactly. For example, "rd.GZ"
        // equals "rd.gz".
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string work_path(std::string_view name)
{
    std::string path = UPDTState()->workDir;
    path += '/';
    path += name;
    return path;
}

std::string backup_path(std::string_view name)
{
    // For example, name zImage gives <workDir>/<backup dir>/mtd_zImage. The backup step and
    // backup_complete both find the copies through this spelling.
    std::string path = work_path(UPDT_BACKUP_DIR);
    path += "/mtd_";
    path += name;
    return path;
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool sync_path(const std::string &path)
{
    // A read-only descriptor is enough for fsync. This is also used on directories, so newly
    // created or replaced entries reach the disk.
    const slib::Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

// Builds the log form of the command that run_dd runs. A count of 0 adds no count= operand, so dd
// copies to the end of the input.
std::string dd_text(const std::string &from, const std::string &to, unsigned block, uint64_t count)
{
    std::string text = "/bin/dd if=\"" + from + "\" of=\"" + to + "\" bs=" + std::to_string(block);
    if (count != 0)
        text += " count=" + std::to_string(count);
    return text;
}

int run_dd(const std::string &from, const std::string &to, unsigned block, uint64_t count)
{
    const std::string in = "if=" + from;
    const std::string out = "of=" + to;
    const std::string bs = "bs=" + std::to_string(block);
    const std::string blocks = "count=" + std::to_string(count);
    // When count is 0, the null in the fifth slot ends the vector early, so dd gets no count= and
    // copies the whole input.
    const char *const argv[] = {"/bin/dd", in.c_str(), out.c_str(), bs.c_str(),
                                count != 0 ? blocks.c_str() : nullptr, nullptr};
    return UPDTExecuteArgv(argv);
}

bool planned_images_fit(const char *caller)
{
    for (int i = 0; i < UPDTState()->nPatchInfo; ++i) {
        const UPDT_PATCH_INFO &row = UPDTPlanRows()[i];
        // Only rows marked for writing whose image file exists are checked. A missing image does
        // not count as too large here.
        if (row.fneedupdate == 1 && row.datalen > row.size && file_exists(work_path(row.file))) {
            UPDT_LOG_AT_AS(caller, LOG_ERR, "image [%s] of %u bytes does not fit partition [%s] of %u bytes", row.file, row.datalen, row.part, row.size);
            return false;
        }
    }
    return true;
}

int set_fis_entry(std::string_view name, uint32_t flash_base, uint32_t size, uint32_t data_length)
{
    KIVO_FIS_ENTRY_UPDATE entry{};
    // At most size-1 bytes go into the zeroed entry, so the name stays NUL-terminated and longer
    // names are cut.
    name.copy(entry.name, std::min(name.size(), sizeof entry.name - 1));
    entry.flash_base = flash_base;
    entry.size = size;
    entry.data_length = data_length;
    return KIVOMTDModifyFISEntry(gszDevMtdPartition, &entry);
}

WriteProgress &write_progress()
{
    // One function-local instance, so bytes counted by stream_image add up across every image
    // streamed in the process.
    static WriteProgress progress;
    return progress;
}

void report_write_progress()
{
    WriteProgress &p = write_progress();
    const uint64_t done = p.done < p.total ? p.done : p.total;
    // done is first clamped to total. For example, done 50 of total 200 gives 60 + 40*50/200 = 70,
    // and a zero total reports 100 at once.
    const int value = p.total == 0 ? 100 : int(60 + 40 * done / p.total);
    // UPDTSetProgress is called only when the integer value changes.
    if (value == p.reported)
        return;
    p.reported = value;
    UPDTSetProgress('P', value);
}

} // namespace flash
