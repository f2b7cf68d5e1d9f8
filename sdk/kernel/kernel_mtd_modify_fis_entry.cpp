#include <strings.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sdk/kernel.h>

#include "sim.h"

static_assert(sizeof(KernelFisEntryUpdate) == 28, "FIS entry update layout");

#ifdef STORALIS_SIMULATOR
namespace {

void put_le32(std::string &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offset of the directory record named name (case-insensitive), or npos.
size_t find_record(const std::string &directory, const std::string &name)
{
    for (size_t at = 0; at + KERNEL_FIS_RECORD_SIZE <= directory.size(); at += KERNEL_FIS_RECORD_SIZE) {
        if (static_cast<unsigned char>(directory[at]) == 0xFF)
            break;
        std::string record_name(directory.data() + at, strnlen(directory.data() + at, KERNEL_FIS_NAME_LENGTH));
        if (strcasecmp(record_name.c_str(), name.c_str()) == 0)
            return at;
    }
    return std::string::npos;
}

long simulate_modify_fis(ksim::Session &session, const KernelFisEntryUpdate &entry)
{
    if (session.state.layout != ksim::Layout::fis)
        return ksim::fail_with(ENOTTY);
    const ksim::MtdPart *fis = nullptr;
    for (const auto &part : session.state.mtd)
        if (part.fis)
            fis = &part;
    std::string directory;
    std::string path = session.device_path(fis->device);
    if (!ksim::read_file(path, &directory))
        return -1;
    size_t at = find_record(directory, std::string(entry.name, strnlen(entry.name, sizeof entry.name)));
    if (at == std::string::npos)
        return ksim::fail_with(ENOENT);
    put_le32(directory, at + 0x10, entry.flash_base);
    put_le32(directory, at + 0x18, entry.size);
    put_le32(directory, at + 0x20, entry.data_length);
    return ksim::write_in_place(path, directory) ? 0 : -1;
}

std::string entry_args(const KernelFisEntryUpdate &entry)
{
    return "name=\"" + std::string(entry.name, strnlen(entry.name, sizeof entry.name)) + "\" flash_base=" +
           ksim::hex(entry.flash_base) + " size=" + ksim::hex(entry.size) + " data_length=" + ksim::hex(entry.data_length);
}

}  // namespace
#endif

int KernelMtdModifyFisEntry(int fd, const KernelFisEntryUpdate *entry)
{
    if (!entry) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(ksim::run_mtd("mtd-modify-fis", fd, entry_args(*entry),
                                              [&](ksim::Session &session, ksim::MtdPart &) {
                                                  return simulate_modify_fis(session, *entry);
                                              }));
#endif
    return ::ioctl(fd, KERNEL_MTD_MODIFY_FIS_ENTRY, entry);
}
