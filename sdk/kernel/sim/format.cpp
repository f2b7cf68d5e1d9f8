// Writer of the simulator state file: what the reader reads back unchanged.
#include <arpa/inet.h>

#include <cstdio>

#include "sim.h"

namespace ksim {
namespace {

// Only double quotes and backslashes are escaped, so a"b is written as "a\"b".
std::string quote(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Names the low 16 bits in bit order and appends any higher bits as one hex number. For example,
// 0x10043 gives up,broadcast,running,0x10000, and 0 gives "0".
std::string flag_list(uint32_t flags)
{
    static const char *const names[] = {"up",      "broadcast", "debug",  "loopback", "pointopoint", "notrailers",
                                        "running", "noarp",     "promisc", "allmulti", "master",      "slave",
                                        "multicast", "portsel", "automedia", "dynamic"};
    std::string out;
    for (unsigned bit = 0; bit < 16; ++bit) {
        if (flags & (1u << bit)) {
            out += out.empty() ? "" : ",";
            out += names[bit];
        }
    }
    if (flags >> 16)
        out += (out.empty() ? "" : ",") + hex(flags & 0xFFFF0000u);
    return out.empty() ? "0" : out;
}

// The address is taken as stored, in network byte order, and printed in dotted form.
std::string ipv4(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = "";
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

// Writes six lower-case hex pairs separated by colons; the 17 characters plus NUL fill the buffer
// exactly.
std::string hwaddr(const uint8_t bytes[6])
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

// The address is written only in the fis layout; sum and content appear only when set. Numeric
// fields are hex, except fis, locked and type.
void format_mtd(std::string &out, const MtdPart &part, Layout layout)
{
    out += "mtd " + quote(part.device) + " name=" + quote(part.name);
    if (layout == Layout::fis)
        out += " address=" + hex(part.address);
    out += " size=" + hex(part.size) + " erase=" + hex(part.erase) + " fis=" + std::to_string(part.fis) +
           " locked=" + std::to_string(part.locked) + " data=" + hex(part.data) + " type=" + std::to_string(part.type) +
           " flags=" + hex(part.flags) + (part.sum ? " sum=" + hex(*part.sum) : std::string()) +
           (part.content.empty() ? std::string() : " content=" + quote(part.content)) + "\n";
}

// Every field is written; sync appears as its three values separated by commas.
void format_md(std::string &out, const MdArray &md)
{
    out += "md " + quote(md.device) + " level=" + std::to_string(md.level) + " size=" + std::to_string(md.size) +
           " raid-disks=" + std::to_string(md.raid_disks) + " member-kib=" + std::to_string(md.member_kib) +
           " chunk=" + std::to_string(md.chunk) + " running=" + std::to_string(md.running) + " sync=" +
           std::to_string(md.sync[0]) + "," + std::to_string(md.sync[1]) + "," + std::to_string(md.sync[2]) +
           " active=" + std::to_string(md.active) + " working=" + std::to_string(md.working) +
           " failed=" + std::to_string(md.failed) + " spare=" + std::to_string(md.spare) + "\n";
}

// addr and netmask are written only when present. speed reads unsupported without ethernet
// support, and duplex 0, 1 or anything else gives half, full or unknown.
void format_net(std::string &out, const NetIf &net)
{
    out += "net " + quote(net.name) + " flags=" + flag_list(net.flags) + " mtu=" + std::to_string(net.mtu);
    if (net.has_addr)
        out += " addr=" + ipv4(net.addr);
    if (net.has_netmask)
        out += " netmask=" + ipv4(net.netmask);
    out += " hwaddr=" + hwaddr(net.hwaddr);
    out += " speed=" + (net.eth_supported ? std::to_string(net.speed) : std::string("unsupported"));
    out += std::string(" duplex=") + (net.duplex == 0 ? "half" : net.duplex == 1 ? "full" : "unknown") + "\n";
}

// The kind is corrupt, else kill, else fail, and a + after nth marks onwards. A corrupt fault adds
// offset and an optional value, a fail fault adds its errno, and a kill fault adds neither.
void format_fault(std::string &out, const Fault &fault)
{
    out += std::string("fault ") + (fault.corrupt ? "corrupt" : fault.kill ? "kill" : "fail") + " op=" + quote(fault.op) +
           " target=" + quote(fault.target) + " nth=" + std::to_string(fault.nth) + (fault.onwards ? "+" : "");
    if (fault.corrupt) {
        out += " offset=" + hex(fault.offset);
        if (fault.value)
            out += " value=" + hex(*fault.value);
    } else if (!fault.kill) {
        out += " errno=" + std::to_string(fault.err);
    }
    out += "\n";
}

}  // namespace

// Upper-case hex with a 0x prefix; for example, 255 gives 0xFF. The longest 64-bit value needs 19
// bytes.
std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Lines come in a fixed order: header, root, journal, layout and its geometry, the two syscall
// lines, uptime, then the mtd, md, net, fault and count records, and boot last. root, journal and
// boot are omitted when empty or false.
std::string format_state(const State &state)
{
    std::string out = "# kernel simulator state (rewritten by the simulator)\n";
    if (!state.root.empty())
        out += "root " + quote(state.root) + "\n";
    if (!state.journal.empty())
        out += "journal " + quote(state.journal) + "\n";
    out += std::string("layout ") + (state.layout == Layout::single ? "single" : "fis") + "\n";
    // The single layout writes its block counts, plus a separate flash line only when an image is
    // named. The fis layout puts the flash size and any image name on one line.
    if (state.layout == Layout::single)
        out += "single blocks=" + std::to_string(state.single_blocks) + " formatted=" + std::to_string(state.formatted) + "\n";
    else
        out += "flash size=" + hex(state.flash_size) + (state.image.empty() ? "" : " image=" + quote(state.image)) + "\n";
    if (state.layout == Layout::single && !state.image.empty())
        out += "flash image=" + quote(state.image) + "\n";
    out += std::string("syscall 401 ") + (state.s401_present ? "present" : "absent") + " value=" + hex(state.s401_value) + "\n";
    out += std::string("syscall 405 ") + (state.s405_present ? "present" : "absent") +
           " reserved=" + std::to_string(state.reserved) + "\n";
    out += "uptime " + std::to_string(state.uptime) + "\n";
    for (const auto &part : state.mtd)
        format_mtd(out, part, state.layout);
    for (const auto &md : state.md)
        format_md(out, md);
    for (const auto &net : state.net)
        format_net(out, net);
    for (const auto &fault : state.faults)
        format_fault(out, fault);
    for (const auto &counter : state.counters)
        out += "count op=" + quote(counter.op) + " target=" + quote(counter.target) +
               " calls=" + std::to_string(counter.calls) + "\n";
    if (state.boot)
        out += "boot\n";
    return out;
}

}  // namespace ksim
