// The simulator's table of the port's calls.
#include "backend.h"
#include "sim.h"

namespace kport {

// Fills the port's Backend table with the simulator's calls: each member points at the ksim
// function of the same request, and simulated is set to true. The calls whose bodies are shown
// (flash_layout_query, mtd_buffer, uptime, sim_sync) each run inside ksim::run, under the state
// file's lock. The designators must keep the order in which Backend declares its members, as C++
// requires, and any member left out is value-initialized.
const Backend simulator_backend = {
    .simulated = true,
    .mtd_get_info = ksim::mtd_get_info,
    .mtd_erase = ksim::mtd_erase,
    .mtd_lock = ksim::mtd_lock,
    .mtd_unlock = ksim::mtd_unlock,
    .mtd_write = ksim::mtd_write,
    .mtd_modify_partition_size = ksim::mtd_modify_partition_size,
    .mtd_modify_fis_entry = ksim::mtd_modify_fis_entry,
    .msys_get_table = ksim::msys_get_table,
    .msys_format = ksim::msys_format,
    .msys_repartition = ksim::msys_repartition,
    .flash_layout_query = ksim::flash_layout_query,
    .mtd_buffer = ksim::mtd_buffer,
    .uptime = ksim::uptime,
    .md_get_array_info = ksim::md_get_array_info,
    .blk_get_size64 = ksim::blk_get_size64,
    .md_get_sync_status = ksim::md_get_sync_status,
    .net_get_flags = ksim::net_get_flags,
    .net_set_flags = ksim::net_set_flags,
    .net_get_mtu = ksim::net_get_mtu,
    .net_set_mtu = ksim::net_set_mtu,
    .net_get_addr = ksim::net_get_addr,
    .net_get_netmask = ksim::net_get_netmask,
    .net_get_hw_addr = ksim::net_get_hw_addr,
    .net_get_eth_settings = ksim::net_get_eth_settings,
    .sim_sync = ksim::sim_sync,
};

}  // namespace kport
