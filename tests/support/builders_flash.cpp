// Simulated flash: the MTD device files, the FIS directory and the simulator state.
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "builders.h"

namespace storalis::test {

namespace {

constexpr size_t kRecordSize = 256;
constexpr uint32_t kSingleDeviceBlock = 16384;

// Little-endian: byte offset+i gets bits 8i..8i+7, so 0x00010000 is stored as 00 00 01 00. out
// must already hold offset+4 bytes.
void put_u32(std::string& out, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t get_u32(std::string_view in, size_t offset) {
    uint32_t value = 0;
    // The loop starts from the most significant byte at offset+3 and shifts left, which makes it
    // the exact inverse of put_u32.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[offset + i]);
    return value;
}

bool is_directory_partition(const FlashPartition& p) {
    return ::strcasecmp(p.name.c_str(), "FIS Directory") == 0;
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Quotes a name for a simulator line and escapes quote and backslash, so a name with spaces such
// as "RedBoot Config" stays one word.
std::string sim_word(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string device(size_t index) { return "/dev/mtd" + std::to_string(index); }

// Computed in uint32_t; for example, 2 blocks of 65536 gives 131072.
uint32_t partition_size(const FlashSetup& setup, const FlashPartition& p) {
    return p.blocks * setup.erase_block;
}

// Precedence is an explicit data_length, then the size of explicit contents, then the whole
// partition for the directory, then half. For example, zImage in normal_flash (4 blocks of 65536)
// gets 131072.
uint32_t data_length(const FlashSetup& setup, const FlashPartition& p) {
    if (p.data_length) return *p.data_length;
    if (p.contents) return static_cast<uint32_t>(p.contents->size());
    if (is_directory_partition(p)) return partition_size(setup, p);
    return partition_size(setup, p) / 2;
}

// A device file shorter than its partition is padded with 0xFF, as erased flash reads; longer
// contents are kept whole. In the single-device layout the directory partition holds pattern data
// rather than records.
std::string contents(const FlashSetup& setup, const FlashPartition& p) {
    std::string data;
    if (p.contents) {
        data = *p.contents;
    } else if (is_directory_partition(p) && !setup.single_device) {
        for (const auto& record : fis_records(setup)) data += encode_fis_record(record);
    } else {
        data = pattern(p.name, data_length(setup, p));
    }
    uint32_t size = partition_size(setup, p);
    if (data.size() < size) data.append(size - data.size(), '\xff');
    return data;
}

std::vector<FlashPartition> partitions(const std::vector<std::pair<const char*, uint32_t>>& rows) {
    std::vector<FlashPartition> list;
    for (const auto& [name, blocks] : rows) list.emplace_back(name, blocks);
    return list;
}

}  // namespace

// The seed is repeated as "seed @N\n", where N is the output length so far, so every chunk names
// its own offset. For example, seed "ab" with length 12 gives "ab @0\n" then "ab @6\n". The
// reserve covers the last line overshooting before the resize.
std::string pattern(std::string_view seed, std::size_t length) {
    std::string out;
    out.reserve(length + seed.size() + 24);
    char number[24];
    while (out.size() < length) {
        auto end = std::to_chars(number, number + sizeof number, out.size()).ptr;
        out.append(seed).append(" @").append(number, end).push_back('\n');
    }
    out.resize(length);
    return out;
}

FlashSetup normal_flash() {
    FlashSetup setup;
    setup.partitions = partitions({{"RedBoot", 2}, {"zImage", 4}, {"rd.gz", 6},
                                                    {"AllLib.tgz", 6}, {"vendor", 1}, {"kivocfg", 2},
                                                    {"RedBoot Config", 1}, {"FIS Directory", 1}});
    return setup;
}

FlashSetup junior_flash() {
    FlashSetup setup;
    setup.partitions = partitions({{"RedBoot", 2}, {"zImage", 4}, {"rd.gz", 6},
                                                    {"vendor", 1}, {"RedBoot Config", 1},
                                                    {"FIS Directory", 1}});
    return setup;
}

FlashSetup full_size_flash(uint32_t fis_directory_blocks) {
    FlashSetup setup;
    setup.partitions = partitions({{"RedBoot", 4}, {"zImage", 16}, {"rd.gz", 48}, {"AllLib.tgz", 160},
                                  {"vendor", 1}, {"kivocfg", 24}, {"RedBoot Config", 1},
                                  {"FIS Directory", fis_directory_blocks}});
    return setup;
}

// Eight partitions totalling 82 blocks of 16384 bytes.
FlashSetup single_device_flash() {
    FlashSetup setup;
    setup.single_device = true;
    setup.erase_block = kSingleDeviceBlock;
    setup.partitions = partitions({{"RedBoot", 4}, {"zImage", 16}, {"rd.gz", 24},
                                                    {"AllLib.tgz", 32}, {"vendor", 2}, {"kivocfg", 2},
                                                    {"RedBoot Config", 1}, {"FIS Directory", 1}});
    return setup;
}

// At most 15 name bytes are written, so byte 0x0F stays NUL and ends the name. The five fields
// fill 0x10..0x23, and the rest of the 256 bytes stays zero.
std::string encode_fis_record(const FisRecord& record) {
    std::string out(kRecordSize, '\0');
    out.replace(0, std::min<size_t>(record.name.size(), 15), record.name.substr(0, 15));
    put_u32(out, 0x10, record.flash_base);
    put_u32(out, 0x14, record.mem_base);
    put_u32(out, 0x18, record.size);
    put_u32(out, 0x1C, record.entry_point);
    put_u32(out, 0x20, record.data_length);
    return out;
}

// Decoding stops at a record whose first byte is 0xFF (the padding contents() adds) or when fewer
// than 256 bytes remain, so a partial record at the end is dropped.
std::vector<FisRecord> decode_fis_directory(std::string_view data) {
    std::vector<FisRecord> records;
    for (; data.size() >= kRecordSize && static_cast<unsigned char>(data[0]) != 0xFF;
         data.remove_prefix(kRecordSize)) {
        FisRecord r;
        std::string_view name = data.substr(0, 16);
        // The name is read up to its first NUL within the 16 name bytes.
        r.name = std::string(name.substr(0, name.find('\0')));
        r.flash_base = get_u32(data, 0x10);
        r.mem_base = get_u32(data, 0x14);
        r.size = get_u32(data, 0x18);
        r.entry_point = get_u32(data, 0x1C);
        r.data_length = get_u32(data, 0x20);
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<FisRecord> fis_records(const FlashSetup& setup) {
    std::vector<FisRecord> records;
    // address advances over every partition, including those left out of the directory, so each
    // record's flash_base is its true offset. In normal_flash, zImage is at 2 × 65536 = 0x20000.
    // mem_base and entry_point stay 0.
    uint32_t address = 0;
    for (const auto& p : setup.partitions) {
        if (p.in_directory) {
            FisRecord r;
            r.name = p.name;
            r.flash_base = address;
            r.size = partition_size(setup, p);
            r.data_length = data_length(setup, p);
            records.push_back(r);
        }
        address += partition_size(setup, p);
    }
    return records;
}

std::string flash_state(const FlashSetup& setup) {
    std::ostringstream out;
    out << "layout " << (setup.single_device ? "single" : "fis") << "\n"
        << "journal journal\n"
        << "syscall 401 " << (setup.syscall_401 ? "present" : "absent") << "\n"
        << "syscall 405 " << (setup.syscall_405 ? "present" : "absent") << "\n"
        << "uptime " << setup.uptime_seconds << "\n";
    uint32_t address = 0;
    for (size_t i = 0; i < setup.partitions.size(); ++i) {
        const auto& p = setup.partitions[i];
        // The index i here matches the /dev/mtd<i> file that build_flash writes for the same
        // partition.
        out << "mtd " << device(i) << " name=" << sim_word(p.name);
        // The FIS layout gives each partition an address and marks the directory with fis=1. The
        // single-device layout instead gives data=, the data length.
        if (!setup.single_device) out << " address=" << hex(address);
        out << " size=" << hex(partition_size(setup, p)) << " erase=" << hex(setup.erase_block);
        if (setup.single_device) out << " data=" << hex(data_length(setup, p));
        if (!setup.single_device && is_directory_partition(p)) out << " fis=1";
        if (p.locked) out << " locked=1";
        out << "\n";
        address += partition_size(setup, p);
    }
    return out.str();
}

void build_flash(Sandbox& sb, const FlashSetup& setup) {
    for (size_t i = 0; i < setup.partitions.size(); ++i) {
        sb.write(device(i), contents(setup, setup.partitions[i]), 0600);
    }
    std::string state = flash_state(setup);
    // The state_extra lines follow the flash lines, in the order given.
    for (const auto& line : setup.state_extra) state += line + "\n";
    sb.write(kSimStatePath, state);
}

void add_sim_state(Sandbox& sb, std::string_view lines) {
    // A missing state file starts with the journal directive, as flash_state does. The newline
    // checks keep appended lines separate even when lines lacks a trailing newline.
    std::string state = sb.read_if(kSimStatePath).value_or("journal journal\n");
    if (!state.empty() && state.back() != '\n') state += '\n';
    state += lines;
    if (!state.empty() && state.back() != '\n') state += '\n';
    sb.write(kSimStatePath, state);
}

void reboot_flash(Sandbox& sb) { add_sim_state(sb, "boot"); }

std::vector<std::string> sim_journal(const Sandbox& sb) {
    std::string path(kSimStatePath);
    // The journal lies in the same directory as the state file. A missing journal yields an empty
    // list.
    path = path.substr(0, path.rfind('/')) + "/journal";
    std::vector<std::string> lines;
    std::istringstream in(sb.read_if(path).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace storalis::test
