// The kernel port's backends: one table of the calls of <sdk/kernel.h>, filled
// by the real kernel (linux_backend.cpp) and by the simulator (sim/).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include <sdk/internal/toolkit.h>
#include <sdk/kernel.h>

namespace kport SLIB_HIDDEN {

// Each entry does what the port function of the same name documents; the port has
// already refused the arguments that both backends refuse.
struct Backend {
    bool simulated;

    int (*mtd_get_info)(int fd, KernelMtdInfo *info);
    int (*mtd_erase)(int fd, uint32_t start, uint32_t length);
    int (*mtd_lock)(int fd, uint32_t start, uint32_t length);
    int (*mtd_unlock)(int fd, uint32_t start, uint32_t length);
    ssize_t (*mtd_write)(int fd, const void *buffer, size_t count);
    int (*mtd_modify_partition_size)(const char *device, uint32_t address, uint32_t length);
    int (*mtd_modify_fis_entry)(int fd, const KernelFisEntryUpdate *entry);

    int (*msys_get_table)(int fd, KernelMsysPartition *table);
    int (*msys_format)(int fd, uint32_t blocks);
    int (*msys_repartition)(int fd, const uint32_t *blocks);

    int (*flash_layout_query)(uint32_t *word);
    int (*mtd_buffer)(int reserve);
    int (*uptime)(long *seconds);

    int (*md_get_array_info)(int fd, KernelMdArrayInfo *info);
    int (*blk_get_size64)(int fd, uint64_t *bytes);
    int (*md_get_sync_status)(int fd, KernelMdSyncStatus *status);

    int (*net_get_flags)(const char *ifname, int *flags);
    int (*net_set_flags)(const char *ifname, int flags);
    int (*net_get_mtu)(const char *ifname, int *mtu);
    int (*net_set_mtu)(const char *ifname, int mtu);
    int (*net_get_addr)(const char *ifname, uint32_t *address);
    int (*net_get_netmask)(const char *ifname, uint32_t *netmask);
    int (*net_get_hw_addr)(const char *ifname, unsigned char *hwaddr);
    int (*net_get_eth_settings)(const char *ifname, KernelEthSettings *settings);

    int (*sim_sync)();
};

extern const Backend linux_backend;
#ifdef STORALIS_SIMULATOR
extern const Backend simulator_backend;
#endif

// The backend of this process, chosen at its first port call: the simulator when it is
// compiled in and STORALIS_SIM_STATE names a state file, else the real kernel. A forked
// child chooses again from its own environment.
const Backend &backend();

// Chooses again from the environment now (tests that switch state files in one process).
void choose_backend();

// The state file the simulator was chosen for ("" with the real kernel).
std::string chosen_state_file();

}  // namespace kport
