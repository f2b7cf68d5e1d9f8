// The appliance kernel simulator (host builds): state, flash image, the session that
// every simulated call runs in, and the calls themselves. Format: ../SIMULATOR.md.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/internal/toolkit.h>
#include <sdk/kernel.h>

namespace ksim SLIB_HIDDEN {

enum class Layout { fis, single };

struct MtdPart {
    std::string device;
    std::string name;
    uint64_t address = 0;
    uint32_t size = 0;
    uint32_t erase = 0;
    uint32_t data = 0;
    uint32_t type = 3;       // MTD_NORFLASH
    uint32_t flags = 0xC00;  // MTD_CAP_NORFLASH
    bool fis = false;
    bool locked = false;
    std::optional<uint64_t> sum;  // content hash of the device file at the last sync
    std::string content;          // file with the initial bytes, used while the device file is missing
};

struct MdArray {
    std::string device;
    int32_t level = 0;
    uint64_t size = 0;
    int32_t raid_disks = 0;
    int32_t member_kib = 0;
    int32_t chunk = 65536;
    bool running = true;
    int32_t sync[3] = {0, 0, 0};
    int32_t active = -1;   // -1: raid_disks
    int32_t working = -1;  // -1: raid_disks
    int32_t failed = 0;
    int32_t spare = 0;
};

struct NetIf {
    std::string name;
    uint32_t flags = 0;
    int32_t mtu = 1500;
    uint32_t addr = 0;     // network byte order
    uint32_t netmask = 0;  // network byte order
    bool has_addr = false;
    bool has_netmask = false;
    uint8_t hwaddr[6] = {0, 0, 0, 0, 0, 0};
    bool eth_supported = true;
    uint32_t speed = 1000;
    uint8_t duplex = 1;  // 0 half, 1 full, 0xFF unknown
};

struct Fault {
    bool corrupt = false;
    bool kill = false;      // the calling process is killed once the call is done
    std::string op;
    std::string target;
    uint64_t nth = 1;
    bool onwards = false;
    int err = 0;
    uint64_t offset = 0;
    std::optional<uint8_t> value;
};

struct Counter {
    std::string op;
    std::string target;
    uint64_t calls = 0;
};

struct State {
    std::string root;
    std::string journal;
    Layout layout = Layout::fis;
    uint64_t flash_size = 0;  // resolved by the parser
    std::string image;        // as written; empty: default
    uint32_t single_blocks = 967;
    uint32_t formatted = 967;
    bool s401_present = true;
    uint32_t s401_value = 0;
    bool s405_present = true;
    int reserved = 0;
    int64_t uptime = 60;
    std::vector<MtdPart> mtd;
    std::vector<MdArray> md;
    std::vector<NetIf> net;
    std::vector<Fault> faults;
    std::vector<Counter> counters;
    bool boot = false;  // the next call first boots the flash (boot_flash)
};

// Parses the text of a state file; on error returns nullopt and sets *error
// to "line N: what".
std::optional<State> parse_state(std::string_view text, std::string *error);
// The text that parse_state reads back into the same state.
std::string format_state(const State &state);

// Directory part of a path ("." when it has none) and a path resolved against it.
std::string dir_of(const std::string &path);
std::string resolve(const std::string &base_dir, const std::string &path);

// Whole-file helpers; false with errno on failure.
bool read_file(const std::string &path, std::string *out);
bool write_in_place(const std::string &path, std::string_view bytes);
bool write_durably(const std::string &path, std::string_view bytes);

// One locked load-modify-store of the state around one call.
struct Session {
    std::string state_path;
    State state;
    bool dirty = false;
    std::string extra;                 // journal words the handler adds ("word=0x1")
    const Fault *corrupt = nullptr;    // a corrupt fault that fired for this call
    bool kill = false;                 // a kill fault fired: the caller dies after the call
    bool corrupted = false;            // the handler applied it
    std::string flash;                 // the flash image, once loaded
    bool flash_loaded = false;

    std::string device_path(const std::string &device) const { return state.root + device; }
    std::string image_path() const;
};

// What a call is about: a descriptor of an MTD or md device, an interface, or nothing.
enum class TargetKind { none, mtd_fd, md_fd, iface };

struct Target {
    TargetKind kind = TargetKind::none;
    int fd = -1;
    const char *ifname = nullptr;
    int index = -1;          // index into state.mtd / state.md / state.net, or -1
    bool unknown_ok = false; // the handler also serves a descriptor of no declared device
    std::string name;        // journal target
};

// Result >= 0, or -1 with errno set.
using Handler = std::function<long(Session &, const Target &)>;

// Runs one simulated call on the state file the port chose: lock, load, ensure the
// device files, fault check, handler, store, journal. Refused state: -1/EIO.
long run(std::string_view op, Target target, std::string args, const Handler &handler);

// Flash image: make it and the device files exist; flush written device files
// into it; rewrite device files whose extent changed.
bool ensure_devices(Session &session);
bool flush_devices(Session &session);
bool materialize_devices(Session &session);
// What a power cycle leaves: written device files flushed into the image, the
// partitions laid out again from the FIS directory records on flash (by name;
// a record that leaves the flash is ignored), the device files rewritten.
bool boot_flash(Session &session);

// Hash of a device file's bytes.
uint64_t content_sum(std::string_view bytes);

// run() for a call on an MTD or md descriptor or on an interface: the handler
// gets the declared device or interface (unknown ones fail before it).
long run_mtd(std::string_view op, int fd, std::string args, const std::function<long(Session &, MtdPart &)> &handler);
long run_md(std::string_view op, int fd, std::string args, const std::function<long(Session &, MdArray &)> &handler);
long run_net(std::string_view op, const char *ifname, std::string args,
             const std::function<long(Session &, NetIf &)> &handler);

// The single-device driver answers on the first device of that layout only.
bool is_driver_device(const Session &session, const MtdPart &part);

// [start, start + length) lies within the partition (and on erase-block bounds when asked).
bool in_partition(const MtdPart &part, uint64_t start, uint64_t length, bool aligned);

// Fails the call with errno err.
long fail_with(int err);

// Formatting of journal arguments.
std::string hex(uint64_t value);

// The simulated calls of the port (kport::Backend), by family: mtd_requests.cpp,
// msys_requests.cpp, system_requests.cpp, md_requests.cpp, net_requests.cpp.
int mtd_get_info(int fd, KernelMtdInfo *info);
int mtd_erase(int fd, uint32_t start, uint32_t length);
int mtd_lock(int fd, uint32_t start, uint32_t length);
int mtd_unlock(int fd, uint32_t start, uint32_t length);
ssize_t mtd_write(int fd, const void *buffer, size_t count);
int mtd_modify_partition_size(const char *device, uint32_t address, uint32_t length);
int mtd_modify_fis_entry(int fd, const KernelFisEntryUpdate *entry);
int msys_get_table(int fd, KernelMsysPartition *table);
int msys_format(int fd, uint32_t blocks);
int msys_repartition(int fd, const uint32_t *blocks);
int flash_layout_query(uint32_t *word);
int mtd_buffer(int reserve);
int uptime(long *seconds);
int sim_sync();
int md_get_array_info(int fd, KernelMdArrayInfo *info);
int blk_get_size64(int fd, uint64_t *bytes);
int md_get_sync_status(int fd, KernelMdSyncStatus *status);
int net_get_flags(const char *ifname, int *flags);
int net_set_flags(const char *ifname, int flags);
int net_get_mtu(const char *ifname, int *mtu);
int net_set_mtu(const char *ifname, int mtu);
int net_get_addr(const char *ifname, uint32_t *address);
int net_get_netmask(const char *ifname, uint32_t *netmask);
int net_get_hw_addr(const char *ifname, unsigned char *hwaddr);
int net_get_eth_settings(const char *ifname, KernelEthSettings *settings);

}  // namespace ksim
