// The real kernel's side of the port: each call is the ioctl or system call it names. Where
// a stock kernel lacks the appliance's own request, the standard interface answers (stock.h).
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/fs.h>
#include <linux/major.h>
#include <linux/raid/md_u.h>
#include <linux/sockios.h>
#include <mtd/mtd-user.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>

#include "backend.h"
#include "stock.h"

static_assert(sizeof(KernelMtdInfo) == sizeof(struct mtd_info_user), "MEMGETINFO layout");
static_assert(sizeof(KernelMdArrayInfo) == sizeof(mdu_array_info_t), "GET_ARRAY_INFO layout");
static_assert(sizeof(KernelFisEntryUpdate) == 28, "FIS entry update layout");

namespace kport {
namespace {

// --- MTD partitions ---

int mtd_get_info(int fd, KernelMtdInfo *info)
{
    return ::ioctl(fd, MEMGETINFO, info);
}

// MEMERASE, MEMLOCK and MEMUNLOCK take the same range.
int mtd_range_request(int fd, unsigned long request, uint32_t start, uint32_t length)
{
    struct erase_info_user range = {start, length};
    return ::ioctl(fd, request, &range);
}

int mtd_erase(int fd, uint32_t start, uint32_t length)
{
    return mtd_range_request(fd, MEMERASE, start, length);
}

int mtd_lock(int fd, uint32_t start, uint32_t length)
{
    return mtd_range_request(fd, MEMLOCK, start, length);
}

int mtd_unlock(int fd, uint32_t start, uint32_t length)
{
    return mtd_range_request(fd, MEMUNLOCK, start, length);
}

ssize_t mtd_write(int fd, const void *buffer, size_t count)
{
    return ::write(fd, buffer, count);
}

// The appliance's request goes to the partition's own device, which is closed again before
// a stock kernel's partition is deleted and added again (the kernel refuses an open one).
int mtd_modify_partition_size(const char *device, uint32_t address, uint32_t length)
{
    int result = -1;
    {
        const slib::Fd fd(::open(device, O_RDWR | O_CLOEXEC));
        if (!fd.valid())
            return -1;
        uint32_t placement[2] = {address, length};
        result = ::ioctl(fd.get(), KERNEL_MTD_MODIFY_PARTITION_SIZE, placement);
    }
    return stock::or_stock(result, [&] { return stock::mtd_modify_partition_size(device, address, length); });
}

int mtd_modify_fis_entry(int fd, const KernelFisEntryUpdate *entry)
{
    return stock::or_stock(::ioctl(fd, KERNEL_MTD_MODIFY_FIS_ENTRY, entry),
                           [&] { return stock::mtd_modify_fis_entry(fd, *entry); });
}

// --- single-device flash driver ---

int msys_get_table(int fd, KernelMsysPartition *table)
{
    return ::ioctl(fd, KERNEL_MSYS_GET_TABLE, table);
}

int msys_format(int fd, uint32_t blocks)
{
    return ::ioctl(fd, KERNEL_MSYS_FORMAT, &blocks);
}

int msys_repartition(int fd, const uint32_t *blocks)
{
    return ::ioctl(fd, KERNEL_MSYS_REPARTITION, blocks);
}

// --- appliance system calls and uptime ---
// The appliance's calls are numbered with the ARM OABI base; other kernels answer ENOSYS.

#if defined(__arm__)
// An EABI ARM kernel without the appliance's calls does not answer ENOSYS for a number with the
// OABI base: it raises SIGILL, which would kill the program. The call is made with SIGILL caught
// for its length (the programs are single-threaded) and then answers ENOSYS as other kernels do.
sigjmp_buf unknown_call;

void on_unknown_call(int)
{
    siglongjmp(unknown_call, 1);
}

long appliance_call(long number, long argument)
{
    struct sigaction catcher {}, previous {};
    catcher.sa_handler = on_unknown_call;
    sigemptyset(&catcher.sa_mask);
    if (::sigaction(SIGILL, &catcher, &previous) != 0)
        return -1;
    long result = -1;
    if (sigsetjmp(unknown_call, 1) == 0)
        result = ::syscall(number, argument);
    else
        errno = ENOSYS;
    const int saved = errno;
    ::sigaction(SIGILL, &previous, nullptr);
    errno = saved;
    return result;
}
#else
long appliance_call(long number, long argument)
{
    return ::syscall(number, argument);
}
#endif

int flash_layout_query(uint32_t *word)
{
    return static_cast<int>(appliance_call(KERNEL_SYSCALL_FLASH_LAYOUT, reinterpret_cast<long>(word)));
}

int mtd_buffer(int reserve)
{
    return static_cast<int>(appliance_call(KERNEL_SYSCALL_MTD_BUFFER, reserve));
}

int uptime(long *seconds)
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return -1;
    *seconds = info.uptime;
    return 0;
}

// --- md arrays ---

int md_get_array_info(int fd, KernelMdArrayInfo *info)
{
    return ::ioctl(fd, GET_ARRAY_INFO, info);
}

int blk_get_size64(int fd, uint64_t *bytes)
{
    // The host's own request number: it encodes the size of a pointer-sized type.
    return ::ioctl(fd, BLKGETSIZE64, bytes);
}

int md_get_sync_status(int fd, KernelMdSyncStatus *status)
{
    return stock::or_stock(::ioctl(fd, KERNEL_MD_SYNC_STATUS, status),
                           [&] { return stock::md_get_sync_status(fd, *status); });
}

// --- network interfaces ---

// One interface request on a fresh IPv4 datagram socket, as the appliance's network code
// has always made them; a name with no room for its terminator is no interface (ENODEV).
int net_ioctl(const char *ifname, unsigned long request, struct ifreq *ifr)
{
    if (std::strlen(ifname) >= IFNAMSIZ) {
        errno = ENODEV;
        return -1;
    }
    std::strncpy(ifr->ifr_name, ifname, IFNAMSIZ);
    const slib::Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock.valid())
        return -1;
    return ::ioctl(sock.get(), request, ifr);
}

int net_get_flags(const char *ifname, int *flags)
{
    struct ifreq ifr {};
    if (net_ioctl(ifname, SIOCGIFFLAGS, &ifr) != 0)
        return -1;
    *flags = static_cast<unsigned short>(ifr.ifr_flags);
    return 0;
}

int net_set_flags(const char *ifname, int flags)
{
    struct ifreq ifr {};
    ifr.ifr_flags = static_cast<short>(flags);
    return net_ioctl(ifname, SIOCSIFFLAGS, &ifr);
}

int net_get_mtu(const char *ifname, int *mtu)
{
    struct ifreq ifr {};
    if (net_ioctl(ifname, SIOCGIFMTU, &ifr) != 0)
        return -1;
    *mtu = ifr.ifr_mtu;
    return 0;
}

int net_set_mtu(const char *ifname, int mtu)
{
    struct ifreq ifr {};
    ifr.ifr_mtu = mtu;
    return net_ioctl(ifname, SIOCSIFMTU, &ifr);
}

// The address and the netmask differ only in the request; the reply shares the request's union.
int net_get_ipv4(const char *ifname, unsigned long request, uint32_t *value)
{
    struct ifreq ifr {};
    ifr.ifr_addr.sa_family = AF_INET;
    if (net_ioctl(ifname, request, &ifr) != 0)
        return -1;
    struct sockaddr_in in {};
    std::memcpy(&in, &ifr.ifr_addr, sizeof in);
    *value = in.sin_addr.s_addr;
    return 0;
}

int net_get_addr(const char *ifname, uint32_t *address)
{
    return net_get_ipv4(ifname, SIOCGIFADDR, address);
}

int net_get_netmask(const char *ifname, uint32_t *netmask)
{
    return net_get_ipv4(ifname, SIOCGIFNETMASK, netmask);
}

int net_get_hw_addr(const char *ifname, unsigned char *hwaddr)
{
    struct ifreq ifr {};
    if (net_ioctl(ifname, SIOCGIFHWADDR, &ifr) != 0)
        return -1;
    std::memcpy(hwaddr, ifr.ifr_hwaddr.sa_data, KERNEL_HWADDR_LENGTH);
    return 0;
}

int net_get_eth_settings(const char *ifname, KernelEthSettings *settings)
{
    struct ethtool_cmd command {};
    command.cmd = ETHTOOL_GSET;
    struct ifreq ifr {};
    ifr.ifr_data = reinterpret_cast<char *>(&command);
    if (net_ioctl(ifname, SIOCETHTOOL, &ifr) != 0)
        return -1;
    settings->speed = ethtool_cmd_speed(&command);
    settings->duplex = command.duplex;
    return 0;
}

// --- simulator control ---

int sim_sync()
{
    errno = ENOSYS;
    return -1;
}

}  // namespace

const Backend linux_backend = {
    .simulated = false,
    .mtd_get_info = mtd_get_info,
    .mtd_erase = mtd_erase,
    .mtd_lock = mtd_lock,
    .mtd_unlock = mtd_unlock,
    .mtd_write = mtd_write,
    .mtd_modify_partition_size = mtd_modify_partition_size,
    .mtd_modify_fis_entry = mtd_modify_fis_entry,
    .msys_get_table = msys_get_table,
    .msys_format = msys_format,
    .msys_repartition = msys_repartition,
    .flash_layout_query = flash_layout_query,
    .mtd_buffer = mtd_buffer,
    .uptime = uptime,
    .md_get_array_info = md_get_array_info,
    .blk_get_size64 = blk_get_size64,
    .md_get_sync_status = md_get_sync_status,
    .net_get_flags = net_get_flags,
    .net_set_flags = net_set_flags,
    .net_get_mtu = net_get_mtu,
    .net_set_mtu = net_set_mtu,
    .net_get_addr = net_get_addr,
    .net_get_netmask = net_get_netmask,
    .net_get_hw_addr = net_get_hw_addr,
    .net_get_eth_settings = net_get_eth_settings,
    .sim_sync = sim_sync,
};

}  // namespace kport
