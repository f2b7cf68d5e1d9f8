// A simulated MTD flash in the sandbox: the kernel simulator's state file, the partitions'
// device files and the call journal. Shared by the MTD and flash update tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox.h"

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

inline void put_u32(std::string &out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char(value >> (8 * i));
}

// One 256-byte FIS directory record (mem_base = flash_base).
inline std::string fis_record(const std::string &name, uint32_t base, uint32_t size, uint32_t data_length)
{
    std::string record(256, '\0');
    record.replace(0, std::min<size_t>(name.size(), 16), name.substr(0, 16));
    put_u32(record, 0x10, base);
    put_u32(record, 0x14, base);
    put_u32(record, 0x18, size);
    put_u32(record, 0x20, data_length);
    return record;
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

// The simulator's journal, one call per line.
inline std::vector<std::string> journal(const storalis::test::Sandbox &sb)
{
    std::vector<std::string> lines;
    std::istringstream in(sb.read_if("/dev/.storalis/sim/journal").value_or(""));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool has_line(const std::vector<std::string> &lines, const std::string &wanted)
{
    for (const std::string &line : lines) {
        if (line == wanted)
            return true;
    }
    return false;
}

// Whether message is "<function>(<line>): <text>" for some line number.
inline bool is_fn_message(const std::string &message, const std::string &function, const std::string &text)
{
    if (message.rfind(function + "(", 0) != 0)
        return false;
    const size_t close = message.find("): ", function.size() + 1);
    if (close == std::string::npos || close == function.size() + 1)
        return false;
    for (size_t i = function.size() + 1; i < close; ++i) {
        if (!isdigit(static_cast<unsigned char>(message[i])))
            return false;
    }
    return message.substr(close + 3) == text;
}

// Base of the tests that run their bodies in a fresh sandbox.
class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *problem = storalis::test::Sandbox::setup_problem())
            GTEST_SKIP() << "no sandbox: " << problem;
        sb_ = std::make_unique<storalis::test::Sandbox>();
    }

    // Runs body in the sandbox; its failed expectations come back in the report.
    void in_sandbox(const std::function<void()> &body)
    {
        const storalis::test::RunResult result = sb_->call([&] {
            body();
            return 0;
        });
        EXPECT_TRUE(result.ok()) << result;
    }

    bool logged(const std::string &message) const { return has_line(sb_->syslog_messages(), message); }
    bool logged_fn(const std::string &function, const std::string &text) const
    {
        for (const std::string &message : sb_->syslog_messages()) {
            if (is_fn_message(message, function, text))
                return true;
        }
        return false;
    }

    std::unique_ptr<storalis::test::Sandbox> sb_;
};

} // namespace mtd_test
