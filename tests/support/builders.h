// Builders of appliance scenarios: the appliance's own files, its flash and an update package.
// Every setup struct starts from a working default, so a test states only what differs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox.h"

namespace storalis::test {

// Ordered key-value pairs, written as key="value" lines in this order.
using KeyValues = std::vector<std::pair<std::string, std::string>>;

// key="value" lines, one per pair.
std::string key_value_text(const KeyValues& pairs);
// Replaces the value of key (or appends the pair).
void set_key(KeyValues& pairs, std::string_view key, std::string_view value);

// A release as the VERSION files carry it.
struct Release {
    std::string major = "2";
    std::string minor = "3";
    std::string buildphase = "GM";
    std::string buildnumber = "400";
};

// ---- the running appliance ----------------------------------------------------------------

struct ApplianceSetup {
    bool junior = false;                  // the hardware version line then ends in "-j"
    std::optional<std::string> hw_version;  // whole /proc/sys/kernel/kivo_hw_version; default by class
    std::string unique = "kivotech_arm_x7k2_1hd";  // platform id in /etc.defaults/kivoinfo.conf
    Release release;                      // /etc.defaults/VERSION and /etc/VERSION
    KeyValues version_extra;              // more keys for both VERSION files
    KeyValues defaults_info;              // /etc.defaults/kivoinfo.conf beyond "unique"
    KeyValues info = {{"eth0_mtu", "1500"}, {"defaultfs", "ext3"}};  // /etc/kivoinfo.conf
    bool initrd = true;                   // "/initrd" exists
    std::vector<std::string> volumes = {"/volume1"};
    std::string passwd = "root:x:0:0:root:/root:/bin/sh\n"
                         "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                         "guest:x:1025:100:Guest:/nonexist:/bin/sh\n";
    std::string shadow = "root:*:10933:0:99999:7:::\n"
                         "admin:*:10933:0:99999:7:::\n"
                         "guest:*:10933:0:99999:7:::\n";
    std::string group = "root:x:0:\n"
                        "users:x:100:\n"
                        "administrators:x:101:admin\n";
};

// Writes the appliance's files into the sandbox's tree (hiding the host's versions).
void build_appliance(Sandbox& sb, const ApplianceSetup& setup = {});

// ---- flash ----------------------------------------------------------------------------------

// One partition in flash order; its device is /dev/mtd<position>.
struct FlashPartition {
    FlashPartition() = default;
    FlashPartition(std::string partition_name, uint32_t length_blocks)
        : name(std::move(partition_name)), blocks(length_blocks) {}

    std::string name;
    uint32_t blocks = 1;                       // length in erase blocks
    std::optional<std::string> contents;       // default: data_length bytes of pattern(name)
    std::optional<uint32_t> data_length;       // FIS data_length; default: half the partition
    bool in_directory = true;                  // false: the FIS directory lacks this record
    bool locked = false;
};

// The flash and the rest of the simulated kernel. Partitions lie one after the other from flash
// address 0. The FIS directory partition is the one named "FIS Directory" (case-insensitive).
struct FlashSetup {
    uint32_t erase_block = 65536;
    std::vector<FlashPartition> partitions;
    bool single_device = false;   // single-device ("MSys") layout: no FIS directory records
    bool syscall_401 = true;      // false: the kernel lacks the flash layout query (ENOSYS)
    bool syscall_405 = true;      // false: the kernel lacks the MTD buffer call (ENOSYS)
    uint64_t uptime_seconds = 60;
    std::vector<std::string> state_extra;  // more simulator directives: md, net, fault lines
};

// The model tables' partitions with small default sizes, FIS layout.
FlashSetup normal_flash();
FlashSetup junior_flash();
// Eight partitions of the single-device layout (erase block 16384).
FlashSetup single_device_flash();
// The normal class's partitions at an appliance's full sizes: about 16 MiB in 64 KiB erase
// blocks (exactly 16 MiB with a FIS directory of two blocks).
FlashSetup full_size_flash(uint32_t fis_directory_blocks);

// The default contents of a partition: `length` bytes of a pattern made from `seed`.
std::string pattern(std::string_view seed, std::size_t length);

// One FIS directory record, 256 bytes, little-endian fields.
struct FisRecord {
    std::string name;
    uint32_t flash_base = 0;
    uint32_t mem_base = 0;
    uint32_t size = 0;
    uint32_t entry_point = 0;
    uint32_t data_length = 0;
    bool operator==(const FisRecord&) const = default;
};
std::string encode_fis_record(const FisRecord& record);
// Records up to the first one whose first byte is 0xFF (or the end of the data).
std::vector<FisRecord> decode_fis_directory(std::string_view data);

// The records the FIS directory of setup holds (partition order, in_directory only).
std::vector<FisRecord> fis_records(const FlashSetup& setup);

// Writes /dev/mtdN for every partition (the FIS directory partition holds the records, then
// 0xFF), and the simulator state file (kSimStatePath) that describes them.
void build_flash(Sandbox& sb, const FlashSetup& setup);
// The simulator directives build_flash writes (without state_extra).
std::string flash_state(const FlashSetup& setup);
// Adds directives (md, net, fault ... lines) to the scenario's simulator state, creating it.
void add_sim_state(Sandbox& sb, std::string_view lines);
// A power cycle of the appliance's flash: the next kernel call first flushes what was written,
// lays the partitions out again from the FIS directory on flash and rewrites /dev/mtdN from it
// (the simulator's "boot" directive).
void reboot_flash(Sandbox& sb);
// The simulator's call journal, one line per kernel call (journal file next to the state).
std::vector<std::string> sim_journal(const Sandbox& sb);

// ---- update package ------------------------------------------------------------------------

struct PackageSetup {
    std::string volume = "/volume1";
    std::string directory = "upd@te";
    std::optional<std::string> version_file;  // whole "VERSION" text; default from the fields below
    bool with_version = true;
    std::string unique = "kivotech_arm_x7k2_1hd";
    Release release = {"2", "3", "GM", "500"};
    std::string extractsize = "10240";        // KiB
    KeyValues version_extra;
    std::map<std::string, std::string> images;  // image file name -> contents
    std::optional<std::string> hda1_tgz;
};

// The images a release ships for the model class (boot loader, kernel, RAM disk and, on the
// normal class, the libraries), each `length` bytes of pattern("new " + file name).
std::map<std::string, std::string> model_images(bool junior, std::size_t length);

// Writes the package; returns its appliance path ("/volume1/upd@te").
std::string build_package(Sandbox& sb, const PackageSetup& setup = {});

// The external tools a whole update calls, as fakes: get_key_value (answers "no"), sfdisk (a
// system partition of 4000000 sectors), mount, and the database start script.
void fake_update_tools(Sandbox& sb);

}  // namespace storalis::test
