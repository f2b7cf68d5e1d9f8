// The VM tier's driver of library calls: the scenarios inside the guest run it and compare what
// it prints (one "key=value" line or a word list) with what the real kernel says.
//   vmtest raid /dev/mdN             KIVORaidInfoGet
//   vmtest ifaces TYPE               KIVONetGetInterfaceInfo: names, sorted
//   vmtest bond NAME                 KIVONetLinkAggrGet
//   vmtest mtu IF                    KIVONetGetMTUSetting
//   vmtest set-mtu IF VALUE          KIVONetSetMTUEth (the running MTU)
//   vmtest set-mtu-value IF VALUE    KIVONetSetMTUValue (the running MTU and /etc/kivoinfo.conf)
//   vmtest bench DEVICE IMAGE ROUNDS write+verify of the updater, flashcp -v and the bare loop
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sdk/internal/toolkit.h>
#include <sdk/mtd.h>
#include <sdk/net.h>
#include <sdk/raid.h>

#include "flash/flash.h"

namespace {

int raid(const char* device) {
    KIVO_RAID_INFO* info = nullptr;
    const int rc = KIVORaidInfoGet(device, &info);
    if (rc != 1) {
        std::printf("result=%d error=0x%04X\n", rc, static_cast<unsigned>(SLIBErrorGet()));
        return 1;
    }
    std::string members;
    for (const KIVO_RAID_DISK* d = info->disks; d; d = d->next)
        members += std::string(members.empty() ? "" : ",") + d->path + ":" + std::to_string(d->status);
    std::printf("type=%d status=%d sync=%d raid_disks=%d array=%llu member=%llu disks=%s\n", info->type,
                info->status, info->sync_state, info->raid_disks,
                static_cast<unsigned long long>(info->array_size),
                static_cast<unsigned long long>(info->member_size), members.c_str());
    KIVORaidInfoFree(info);
    return 0;
}

int ifaces(int type) {
    std::vector<KIVONETIF> records(32);
    const int n = KIVONetGetInterfaceInfo(records.data(), static_cast<int>(records.size()), type);
    if (n < 0) return 1;
    for (int i = 0; i < n; ++i) std::printf("%s%s", i ? " " : "", records[size_t(i)].name);
    std::printf("\n");
    return 0;
}

int bond(const char* name) {
    KIVOLINKAGGR record;
    if (KIVONetLinkAggrGet(name, &record) != 0) return 1;
    std::printf("mode=%d slaves=", record.mode);
    for (int i = 0; i < record.slave_count; ++i) std::printf("%s%s", i ? "," : "", record.slaves[i]);
    std::printf("\n");
    return 0;
}

// ---- the benchmark -------------------------------------------------------------------------

double seconds_of(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool read_image(const char* path, std::string& bytes) {
    slib::File in(std::fopen(path, "rb"));
    if (!in) return false;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) bytes.append(chunk, n);
    return true;
}

// The updater's own write phase: erase, 16 KiB writes, 8 KiB read-back compares, progress.
bool ours(const char* device, const char* image, uint64_t size) {
    flash::write_progress() = {2 * size, 0, -1};
    return KIVOMTDErasePartition(device) == 0 && UPDTCopyFile(image, device, size, UPDT_WRITE_CHUNK) == 0 &&
           UPDTVerifyFile(image, device, size, UPDT_VERIFY_CHUNK) == 0;
}

bool flashcp(const char* device, const char* image) {
    slib::RunOptions options;
    options.quiet = true;
    return slib::run_program({"/usr/sbin/flashcp", "-v", image, device}, options).succeeded();
}

// The software floor: one MEMERASE, the bytes written and read back in the same chunks.
bool bare_loop(const char* device, const std::string& bytes) {
    slib::Fd fd(::open(device, O_RDWR | O_CLOEXEC));
    mtd_info_user info{};
    if (!fd.valid() || ::ioctl(fd.get(), MEMGETINFO, &info) != 0) return false;
    erase_info_user erase{0, info.size};
    if (::ioctl(fd.get(), MEMERASE, &erase) != 0) return false;
    for (size_t at = 0; at < bytes.size(); at += UPDT_WRITE_CHUNK) {
        const size_t n = std::min<size_t>(UPDT_WRITE_CHUNK, bytes.size() - at);
        if (::write(fd.get(), bytes.data() + at, n) != static_cast<ssize_t>(n)) return false;
    }
    if (::lseek(fd.get(), 0, SEEK_SET) != 0) return false;
    char chunk[UPDT_VERIFY_CHUNK];
    for (size_t at = 0; at < bytes.size(); at += sizeof chunk) {
        const size_t n = std::min(sizeof chunk, bytes.size() - at);
        if (::read(fd.get(), chunk, n) != static_cast<ssize_t>(n) || std::memcmp(chunk, bytes.data() + at, n) != 0)
            return false;
    }
    return true;
}

// The best of rounds, each of the three in turn, so a slow moment of the guest hits all alike.
int bench(const char* device, const char* image, int rounds) {
    std::string bytes;
    if (!read_image(image, bytes)) return 1;
    double best[3] = {1e9, 1e9, 1e9};
    for (int r = 0; r < rounds; ++r) {
        const double took[3] = {seconds_of([&] { return ours(device, image, bytes.size()); }),
                                seconds_of([&] { return flashcp(device, image); }),
                                seconds_of([&] { return bare_loop(device, bytes); })};
        for (int i = 0; i < 3; ++i) {
            if (took[i] < 0) {
                std::printf("failed=%d\n", i);
                return 1;
            }
            best[i] = std::min(best[i], took[i]);
        }
    }
    std::printf("bytes=%zu ours=%.3f flashcp=%.3f floor=%.3f ours/flashcp=%.2f ours/floor=%.2f\n", bytes.size(),
                best[0], best[1], best[2], best[0] / best[1], best[0] / best[2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "raid") return raid(argv[2]);
    if (args.size() == 2 && args[0] == "ifaces") return ifaces(std::atoi(argv[2]));
    if (args.size() == 2 && args[0] == "bond") return bond(argv[2]);
    if (args.size() == 2 && args[0] == "mtu") return std::printf("%d\n", KIVONetGetMTUSetting(argv[2])) < 0;
    if (args.size() == 3 && args[0] == "set-mtu") return KIVONetSetMTUEth(argv[3], argv[2]) != 0;
    if (args.size() == 3 && args[0] == "set-mtu-value") return KIVONetSetMTUValue(argv[3], argv[2]) != 0;
    if (args.size() == 4 && args[0] == "bench") return bench(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: vmtest raid|ifaces|bond|mtu|set-mtu|set-mtu-value|bench ...\n");
    return 2;
}
