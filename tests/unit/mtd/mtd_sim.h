// A simulated MTD flash in the sandbox: the kernel simulator's state file with each partition's
// address and erase size given, and the partitions' device files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "builders.h"
#include "sandbox_fixture.h"

namespace mtd_test {

struct SimPartition {
    std::string device;  // "/dev/mtd3"
    std::string name;
    uint32_t address = 0;
    uint32_t size = 0;
    uint32_t erase = 0x10000;
    bool fis = false;
    std::string contents;  // padded with 0xFF to size
};

inline std::string sim_line(const SimPartition &p)
{
    std::ostringstream line;
    line << "mtd " << p.device << " name=\"" << p.name << "\" address=0x" << std::hex << p.address << " size=0x"
         << p.size << " erase=0x" << p.erase << (p.fis ? " fis=1" : "");
    return line.str();
}

// One 256-byte FIS directory record (mem_base = flash_base).
inline std::string fis_record(const std::string &name, uint32_t base, uint32_t size, uint32_t data_length)
{
    storalis::test::FisRecord record;
    record.name = name;
    record.flash_base = base;
    record.mem_base = base;
    record.size = size;
    record.data_length = data_length;
    return storalis::test::encode_fis_record(record);
}

inline uint32_t get_u32(const std::string &data, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(data.at(at + i));
    return value;
}

// Writes the state file (layout fis, journal next to it, extra lines appended) and every
// partition's device file.
inline void write_sim(storalis::test::Sandbox &sb, const std::vector<SimPartition> &parts,
                      const std::vector<std::string> &extra = {})
{
    std::string state = "layout fis\njournal journal\n";
    for (const SimPartition &p : parts) {
        state += sim_line(p) + "\n";
        std::string bytes = p.contents.substr(0, p.size);
        bytes.resize(p.size, '\xFF');
        sb.write(p.device, bytes);
    }
    for (const std::string &line : extra)
        state += line + "\n";
    sb.write(storalis::test::kSimStatePath, state);
}

// Three partitions: a kernel, a data partition and the FIS directory holding directory.
inline void write_three_partitions(storalis::test::Sandbox &sb, const std::string &directory,
                                   const std::vector<std::string> &extra = {})
{
    write_sim(sb,
              {{"/dev/mtd0", "zImage", 0x0, 0x20000, 0x10000, false, "kernel"},
               {"/dev/mtd1", "rd.gz", 0x20000, 0x30000, 0x10000, false, std::string(0x30000, 'r')},
               {"/dev/mtd2", "FIS Directory", 0x50000, 0x10000, 0x10000, true, directory}},
              extra);
}

// Tests that run their bodies in a fresh sandbox.
using SandboxTest = storalis::test::SandboxFixture;

} // namespace mtd_test
