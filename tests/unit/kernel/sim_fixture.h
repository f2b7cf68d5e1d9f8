// Fixture of the simulator tests: a temporary directory that holds the state
// file, its journal and (under the state's root) the device files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/kernel.h>

#include "../../../sdk/kernel/backend.h"

namespace kernel_test {

namespace fs = std::filesystem;

using Fd = slib::Fd;

// `length` bytes that differ from their neighbours and from other seeds.
inline std::string pattern(char seed, size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((seed * 31 + i * 7 + i / 251) & 0x7F);
    return bytes;
}

// Reads four bytes at `at` as little-endian, folding from the highest byte down; 21 3A 00 00 gives
// 0x3A21. Needs at + 4 <= bytes.size().
inline uint32_t le32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// One 256-byte FIS directory record: name, flash_base, mem_base, size, entry, data_length.
inline std::string fis_record(std::string_view name, uint32_t base, uint32_t size, uint32_t data_length)
{
    // Starts as 256 zero bytes, so the name is zero-terminated when shorter than the record;
    // numbers are stored little-endian.
    std::string record(256, '\0');
    record.replace(0, name.size(), name);
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            record[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(0x10, base);
    // mem_base is derived from the flash base: 0x8000 + base.
    put(0x14, 0x8000 + base);  // mem_base
    put(0x18, size);
    put(0x1C, 0x8000);  // entry point
    put(0x20, data_length);
    put(0xF8, 0xDEADBEEF);
    put(0xFC, 0xCAFEF00D);
    return record;
}

// Byte strings equal; on failure says where they first differ instead of printing them.
inline ::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Scans to the first unequal byte or to the end of the shorter string. Each side's byte is
    // shown in decimal, or as "end"; "ab" against "abc" reports offset 2: end instead of 99.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    auto byte = [](std::string_view s, size_t i) {
        return i < s.size() ? std::to_string(static_cast<unsigned char>(s[i])) : std::string("end");
    };
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at offset " << at << ": " << byte(actual, at)
                                         << " instead of " << byte(expected, at);
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "kernel-test.XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so each test gets its own directory.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        fs::create_directories(dir_ / "dev");
        ::unsetenv(KERNEL_SIM_JOURNAL_ENV);
    }
    // Clears both variables and chooses again, so the next test in this process does not inherit
    // the simulator; errors while removing the directory are ignored.
    void TearDown() override
    {
        ::unsetenv(KERNEL_SIM_STATE_ENV);
        ::unsetenv(KERNEL_SIM_JOURNAL_ENV);
        kport::choose_backend();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Writes the state file (root and journal first) and selects the simulator. The port
    // chooses its backend once per process; the tests of one process choose again.
    void state(std::string_view body)
    {
        // The journal path is relative, "journal", which journal() reads as dir_/journal.
        put_file(state_path(), "root " + dir_.string() + "\njournal journal\n" + std::string(body));
        ::setenv(KERNEL_SIM_STATE_ENV, state_path().c_str(), 1);
        kport::choose_backend();
    }
    std::string state_path() const { return (dir_ / "state").string(); }
    std::string state_text() const { return get_file(state_path()); }

    // Maps a device path under dir_ by dropping its first character: "/dev/mtd1" becomes
    // dir_/dev/mtd1. The path must start with '/'.
    fs::path host(std::string_view device) const { return dir_ / std::string(device.substr(1)); }
    void put(std::string_view device, std::string_view bytes) const { put_file(host(device), bytes); }
    std::string get(std::string_view device) const { return get_file(host(device)); }
    Fd open(std::string_view device, int flags = O_RDWR) const
    {
        // The Fd holds -1 if the file cannot be opened.
        return Fd(::open(host(device).c_str(), flags | O_CLOEXEC));
    }

    std::vector<std::string> journal() const
    {
        std::vector<std::string> lines;
        // A missing journal reads as empty, giving no lines; last_journal then returns an empty
        // string.
        std::istringstream in(get_file(dir_ / "journal"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string last_journal() const
    {
        auto lines = journal();
        return lines.empty() ? std::string() : lines.back();
    }

    static void put_file(const fs::path &path, std::string_view bytes)
    {
        fs::create_directories(path.parent_path());
        // Truncates, so the file holds exactly `bytes`; parent directories are created first.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string get_file(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened yields an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

// A FIS-layout flash of 4 KiB erase blocks: RedBoot, zImage, rd.gz and the FIS directory.
inline constexpr std::string_view kFisFlash =
    "layout fis\n"
    "mtd /dev/mtd0 name=RedBoot address=0x0 size=0x2000 erase=0x1000\n"
    "mtd /dev/mtd1 name=zImage address=0x2000 size=0x3000 erase=0x1000\n"
    "mtd /dev/mtd2 name=rd.gz address=0x5000 size=0x3000 erase=0x1000\n"
    "mtd /dev/mtd3 name=\"FIS Directory\" address=0x8000 size=0x1000 erase=0x1000 fis=1\n";

// Writes the device files before the state, so the simulator starts from these bytes. mtd0 to mtd2
// are full patterns, while mtd3 gets only 5 × 256 = 0x500 directory bytes, short of its 0x1000
// partition.
class FisFlashTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        put("/dev/mtd0", pattern('R', 0x2000));
        put("/dev/mtd1", pattern('Z', 0x3000));
        put("/dev/mtd2", pattern('D', 0x3000));
        put("/dev/mtd3", directory());
        state(kFisFlash);
    }
    static std::string directory()
    {
        // Four records, then 256 bytes of 0xFF.
        return fis_record("RedBoot", 0x0, 0x2000, 0x1800) + fis_record("zImage", 0x2000, 0x3000, 0x2F00) +
               fis_record("rd.gz", 0x5000, 0x3000, 0x2A00) + fis_record("FIS directory", 0x8000, 0x1000, 0x1000) +
               std::string(256, '\xFF');
    }
};

}  // namespace kernel_test
