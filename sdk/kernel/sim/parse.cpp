// Reader of the simulator state file (format: SIMULATOR.md).
#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <set>
#include <strings.h>

#include "sim.h"

namespace ksim {
namespace {

// The message that fail throws and parse_state alone catches, turning it into an error string.
struct ParseError {
    std::string what;
};

// Marked noreturn so callers such as parse_bool need no return after it.
[[noreturn]] void fail(std::string what) { throw ParseError{std::move(what)}; }

// Splits a line into words; double quotes group blanks, \" and \\ escape inside them.
std::vector<std::string> split_words(std::string_view line)
{
    // Quotes may open mid-word and join blanks into it: ab"c d"e gives abc de, and "" gives an
    // empty word. Outside quotes, and before any other character inside them, a backslash is kept
    // as written.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (quoted) {
                if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                    word += line[++i];
                else if (c == '"')
                    quoted = false;
                else
                    word += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                break;
            } else {
                word += c;
            }
        }
        // A line that ends inside quotes is an error rather than a word cut short.
        if (quoted)
            fail("unterminated quote");
        words.push_back(std::move(word));
    }
    return words;
}

uint64_t parse_u64(std::string_view text, std::string_view what)
{
    int base = 10;
    std::string_view digits = text;
    // The prefix needs more than two characters, so "0x" alone is read in base 10 and fails at the
    // x. "010" is decimal ten, and "0x1F" is 31.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // from_chars rejects signs, blanks and overflow; together with the end check, text such as
    // "12k" or "+5" fails.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        fail("bad number '" + std::string(text) + "' for " + std::string(what));
    return value;
}

uint32_t parse_u32(std::string_view text, std::string_view what)
{
    uint64_t value = parse_u64(text, what);
    if (value > UINT32_MAX)
        fail("number '" + std::string(text) + "' too large for " + std::string(what));
    return static_cast<uint32_t>(value);
}

int32_t parse_i32(std::string_view text, std::string_view what)
{
    // Only one leading minus is stripped, so "--5" fails in parse_u64. "-0x10" gives -16.
    bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude = parse_u64(negative ? text.substr(1) : text, what);
    // The limits allow -2147483648 but not +2147483648.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        fail("number '" + std::string(text) + "' out of range for " + std::string(what));
    // The magnitude is negated in 64 bits, so INT32_MIN does not overflow.
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

bool parse_bool(std::string_view text, std::string_view what)
{
    // Only the exact words 0 and 1 are accepted; "true" or "01" fail.
    if (text == "0")
        return false;
    if (text == "1")
        return true;
    fail("expected 0 or 1 for " + std::string(what));
}

uint32_t parse_ipv4(std::string_view text, std::string_view what)
{
    in_addr address{};
    // inet_pton with AF_INET accepts only dotted-decimal quads; s_addr keeps network byte order.
    if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1)
        fail("bad IPv4 address '" + std::string(text) + "' for " + std::string(what));
    return address.s_addr;
}

void parse_hwaddr(std::string_view text, uint8_t out[6])
{
    // Exactly six two-digit hex pairs joined by colons. The colon checks sit at offsets 2, 5, 8,
    // 11 and 14, and hex digits of either case are accepted.
    if (text.size() != 17)
        fail("bad hardware address '" + std::string(text) + "'");
    for (int i = 0; i < 6; ++i) {
        std::string_view pair = text.substr(static_cast<size_t>(i) * 3, 2);
        if (i < 5 && text[static_cast<size_t>(i) * 3 + 2] != ':')
            fail("bad hardware address '" + std::string(text) + "'");
        auto [end, ec] = std::from_chars(pair.data(), pair.data() + 2, out[i], 16);
        if (ec != std::errc() || end != pair.data() + 2)
            fail("bad hardware address '" + std::string(text) + "'");
    }
}

// The names map to bit values; net_set_flags tests these same bits through IFF_UP and IFF_RUNNING.
const std::map<std::string_view, uint32_t> &flag_names()
{
    static const std::map<std::string_view, uint32_t> names = {
        {"up", 0x1},          {"broadcast", 0x2}, {"debug", 0x4},      {"loopback", 0x8},
        {"pointopoint", 0x10}, {"notrailers", 0x20}, {"running", 0x40}, {"noarp", 0x80},
        {"promisc", 0x100},   {"allmulti", 0x200}, {"master", 0x400},  {"slave", 0x800},
        {"multicast", 0x1000}, {"portsel", 0x2000}, {"automedia", 0x4000}, {"dynamic", 0x8000},
    };
    return names;
}

// Names and numbers may be mixed with commas: "up,running,0x1000" gives 0x1041. Empty items are
// skipped, so "" gives 0 and "up," is accepted. An unknown name falls to parse_u32 and fails as a
// bad number.
uint32_t parse_flags(std::string_view text)
{
    uint32_t flags = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!item.empty()) {
            auto found = flag_names().find(item);
            flags |= found != flag_names().end() ? found->second : parse_u32(item, "flags");
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return flags;
}

// The key=value words of a directive, each to be taken once.
class Keys {
public:
    // Each word is split at its first '=', so content=a=b has the value a=b, and an empty value is
    // allowed. A word with no key, or a key given twice, fails.
    Keys(const std::vector<std::string> &words, size_t first)
    {
        for (size_t i = first; i < words.size(); ++i) {
            size_t eq = words[i].find('=');
            if (eq == std::string::npos || eq == 0)
                fail("expected key=value, got '" + words[i] + "'");
            std::string key = words[i].substr(0, eq);
            if (!values_.emplace(key, words[i].substr(eq + 1)).second)
                fail("key '" + key + "' given twice");
        }
    }
    // take removes the key, so finish can report what no parser asked for; taking a key a second
    // time returns nullopt.
    std::optional<std::string> take(const std::string &key)
    {
        auto it = values_.find(key);
        if (it == values_.end())
            return std::nullopt;
        std::string value = it->second;
        values_.erase(it);
        return value;
    }
    std::string need(const std::string &key)
    {
        auto value = take(key);
        if (!value)
            fail("missing " + key + "=");
        return *value;
    }
    // The std::map order makes the reported key the alphabetically first leftover.
    void finish() const
    {
        if (!values_.empty())
            fail("unknown key '" + values_.begin()->first + "'");
    }

private:
    std::map<std::string, std::string> values_;
};

// Only the word at index count must exist and contain no '='; earlier positional words are not
// checked here.
void need_positional(const std::vector<std::string> &words, size_t count, std::string_view usage)
{
    if (words.size() < count + 1 || words[count].find('=') != std::string::npos)
        fail("expected: " + std::string(usage));
}

// The layout must already be final, because address= and erase= are required only in the fis
// layout; parse_lines delays mtd lines until every line is read.
MtdPart parse_mtd(const std::vector<std::string> &words, Layout layout)
{
    need_positional(words, 1, "mtd DEVICE name=NAME size=N erase=N ...");
    MtdPart part;
    part.device = words[1];
    Keys keys(words, 2);
    part.name = keys.need("name");
    // Names may have at most 15 characters.
    if (part.name.size() >= 16)
        fail("name longer than 15 characters");
    part.size = parse_u32(keys.need("size"), "size");
    auto address = keys.take("address");
    if (layout == Layout::fis && !address)
        fail("missing address=");
    if (address)
        part.address = parse_u32(*address, "address");
    auto erase = keys.take("erase");
    if (!erase && layout == Layout::fis)
        fail("missing erase=");
    // Outside the fis layout the erase size defaults to 16384, the block size that finish_state
    // uses for the single layout.
    part.erase = erase ? parse_u32(*erase, "erase") : 16384;
    if (part.erase == 0)
        fail("erase= must not be 0");
    if (auto v = keys.take("fis"))
        part.fis = parse_bool(*v, "fis");
    if (auto v = keys.take("locked"))
        part.locked = parse_bool(*v, "locked");
    if (auto v = keys.take("data"))
        part.data = parse_u32(*v, "data");
    if (auto v = keys.take("type"))
        part.type = parse_u32(*v, "type");
    if (auto v = keys.take("flags"))
        part.flags = parse_u32(*v, "flags");
    if (auto v = keys.take("sum"))
        part.sum = parse_u64(*v, "sum");
    if (auto v = keys.take("content"))
        part.content = *v;
    keys.finish();
    return part;
}

MdArray parse_md(const std::vector<std::string> &words)
{
    need_positional(words, 1, "md DEVICE level=N size=BYTES raid-disks=N ...");
    MdArray md;
    md.device = words[1];
    Keys keys(words, 2);
    md.level = parse_i32(keys.need("level"), "level");
    md.size = parse_u64(keys.need("size"), "size");
    md.raid_disks = parse_i32(keys.need("raid-disks"), "raid-disks");
    if (auto v = keys.take("member-kib"))
        md.member_kib = parse_i32(*v, "member-kib");
    if (auto v = keys.take("chunk"))
        md.chunk = parse_i32(*v, "chunk");
    if (auto v = keys.take("running"))
        md.running = parse_bool(*v, "running");
    if (auto v = keys.take("sync")) {
        // When there is no first comma, the second search starts at npos and finds nothing, so a
        // lone number fails. "1,2,3" splits into 1, 2 and 3. With "1,2,3,4" the last part, 3,4,
        // fails in parse_u64.
        auto first = v->find(','), second = v->find(',', first == std::string::npos ? first : first + 1);
        if (first == std::string::npos || second == std::string::npos)
            fail("sync= needs three numbers ACTIVE,V1,V2");
        md.sync[0] = parse_i32(v->substr(0, first), "sync");
        md.sync[1] = parse_i32(v->substr(first + 1, second - first - 1), "sync");
        md.sync[2] = parse_i32(v->substr(second + 1), "sync");
    }
    if (auto v = keys.take("active"))
        md.active = parse_i32(*v, "active");
    if (auto v = keys.take("working"))
        md.working = parse_i32(*v, "working");
    if (auto v = keys.take("failed"))
        md.failed = parse_i32(*v, "failed");
    if (auto v = keys.take("spare"))
        md.spare = parse_i32(*v, "spare");
    keys.finish();
    return md;
}

NetIf parse_net(const std::vector<std::string> &words)
{
    need_positional(words, 1, "net NAME flags=FLAGS mtu=N ...");
    NetIf net;
    net.name = words[1];
    // Quoting can make the name empty, so an empty name is checked along with the 15-character
    // limit.
    if (net.name.empty() || net.name.size() >= 16)
        fail("interface name must have 1 to 15 characters");
    Keys keys(words, 2);
    net.flags = parse_flags(keys.need("flags"));
    // The MTU is not range-checked here, unlike in net_set_mtu.
    net.mtu = parse_i32(keys.need("mtu"), "mtu");
    if (auto v = keys.take("addr")) {
        net.addr = parse_ipv4(*v, "addr");
        net.has_addr = true;
    }
    if (auto v = keys.take("netmask")) {
        net.netmask = parse_ipv4(*v, "netmask");
        net.has_netmask = true;
    }
    if (auto v = keys.take("hwaddr"))
        parse_hwaddr(*v, net.hwaddr);
    if (auto v = keys.take("speed")) {
        if (*v == "unsupported")
            net.eth_supported = false;
        else
            net.speed = parse_u32(*v, "speed");
    }
    if (auto v = keys.take("duplex")) {
        if (*v == "half")
            net.duplex = 0;
        else if (*v == "full")
            net.duplex = 1;
        else if (*v == "unknown")
            net.duplex = 0xFF;
        else
            fail("duplex= must be half, full or unknown");
    }
    keys.finish();
    return net;
}

void parse_nth(const std::string &text, Fault *fault)
{
    // A trailing '+' sets onwards: "3+" gives nth 3 onwards, while "+" alone leaves an empty
    // number and fails.
    std::string number = text;
    if (!number.empty() && number.back() == '+') {
        fault->onwards = true;
        number.pop_back();
    }
    fault->nth = parse_u64(number, "nth");
    if (fault->nth == 0)
        fail("nth= counts from 1");
}

Fault parse_fault(const std::vector<std::string> &words)
{
    need_positional(words, 1, "fault fail|corrupt|kill op=OP target=T nth=N ...");
    Fault fault;
    Keys keys(words, 2);
    // op, target and nth are required for every kind; the rest depends on the kind.
    fault.op = keys.need("op");
    fault.target = keys.need("target");
    parse_nth(keys.need("nth"), &fault);
    if (words[1] == "fail") {
        fault.err = parse_i32(keys.need("errno"), "errno");
        if (fault.err <= 0)
            fail("errno= must be positive");
    } else if (words[1] == "corrupt") {
        fault.corrupt = true;
        // Short names are normalized, so op=erase is stored as mtd-erase, the op name mtd_erase
        // passes to run_mtd.
        if (fault.op != "mtd-erase" && fault.op != "mtd-write" && fault.op != "erase" && fault.op != "write")
            fail("corrupt faults take op=erase or op=write");
        // rfind with position 0 only matches at the start, so it tests for the prefix.
        if (fault.op.rfind("mtd-", 0) != 0)
            fault.op = "mtd-" + fault.op;
        if (auto v = keys.take("offset"))
            fault.offset = parse_u64(*v, "offset");
        if (auto v = keys.take("value")) {
            uint32_t value = parse_u32(*v, "value");
            if (value > 0xFF)
                fail("value= must be a byte");
            fault.value = static_cast<uint8_t>(value);
        }
    } else if (words[1] == "kill") {
        fault.kill = true;
    } else {
        fail("fault kind must be fail, corrupt or kill");
    }
    // Keys meant for another kind fail here, e.g. offset= on a kill fault or errno= on a corrupt
    // one.
    keys.finish();
    return fault;
}

void parse_syscall(const std::vector<std::string> &words, State *state, bool *s401_value_given)
{
    need_positional(words, 2, "syscall 401|405 present|absent ...");
    // present/absent is checked before the call number, so a bad word there is reported first.
    bool present = words[2] == "present";
    if (!present && words[2] != "absent")
        fail("expected present or absent");
    Keys keys(words, 3);
    if (words[1] == "401") {
        state->s401_present = present;
        if (auto v = keys.take("value")) {
            state->s401_value = parse_u32(*v, "value");
            *s401_value_given = true;
        }
    } else if (words[1] == "405") {
        state->s405_present = present;
        if (auto v = keys.take("reserved"))
            state->reserved = parse_bool(*v, "reserved") ? 1 : 0;
    } else {
        fail("unknown system call '" + words[1] + "'");
    }
    keys.finish();
}

// Whole-state checks once every line is read; sets the derived values.
void finish_state(State *state, bool s401_value_given, bool formatted_given, std::optional<uint64_t> flash_size)
{
    // mtd and md devices share one set, so an md array and a partition with the same device path
    // also conflict.
    std::set<std::string> devices;
    for (const auto &part : state->mtd)
        if (!devices.insert(part.device).second)
            fail("device " + part.device + " declared twice");
    for (const auto &md : state->md)
        if (!devices.insert(md.device).second)
            fail("device " + md.device + " declared twice");
    std::set<std::string> interfaces;
    for (const auto &net : state->net)
        if (!interfaces.insert(net.name).second)
            fail("interface " + net.name + " declared twice");
    // Without value=, s401_value becomes 1 in the single layout and 0 otherwise.
    if (!s401_value_given)
        state->s401_value = state->layout == Layout::single ? 1u : 0u;
    if (state->layout == Layout::single) {
        if (state->mtd.size() != 8)
            fail("layout single needs exactly 8 mtd lines");
        // UINT32_MAX/16384 is 262143, so the largest device, 262143 blocks, is 4294950912 bytes,
        // which still fits in 32 bits.
        if (state->single_blocks > UINT32_MAX / 16384u)
            fail("single blocks= too large");
        // Without formatted=, every block counts as formatted.
        if (!formatted_given)
            state->formatted = state->single_blocks;
        if (state->formatted > state->single_blocks)
            fail("formatted blocks exceed the device's blocks");
        // In the single layout addresses are laid end to end, overriding any address=: sizes
        // 0x1000, 0x2000 and so on get addresses 0, 0x1000, 0x3000 and so on.
        uint64_t address = 0;
        for (auto &part : state->mtd) {
            part.address = address;
            address += part.size;
        }
        // Example: formatted=4 allows the partitions 4*16384 = 65536 bytes in all.
        if (address > uint64_t{state->formatted} * 16384u)
            fail("partitions exceed the formatted blocks");
        // The early return means a flash size= line has no effect in the single layout.
        state->flash_size = uint64_t{state->single_blocks} * 16384u;
        return;
    }
    // A fis layout with no mtd lines passes this check.
    if (!state->mtd.empty() && std::count_if(state->mtd.begin(), state->mtd.end(), [](const MtdPart &p) { return p.fis; }) != 1)
        fail("layout fis needs exactly one mtd line with fis=1");
    uint64_t end = 0;
    for (const auto &part : state->mtd)
        end = std::max(end, part.address + part.size);
    if (flash_size && *flash_size < end)
        fail("partitions reach beyond the flash size");
    // Without size=, the flash ends where the furthest partition ends.
    state->flash_size = flash_size ? *flash_size : end;
}

// What the lines said so far; mtd lines wait for the layout, which may come later.
struct Reading {
    State state;
    bool s401_value_given = false;
    bool formatted_given = false;
    std::optional<uint64_t> flash_size;
    // Each deferred mtd line keeps its line number, so its errors still name the right line.
    std::vector<std::pair<size_t, std::vector<std::string>>> mtd_lines;
};

using Words = std::vector<std::string>;

void read_path(const Words &words, Reading &r)
{
    // The usage text is built from the directive, so "root PATH" or "journal PATH" is what an
    // error shows.
    need_positional(words, 1, words[0] + " PATH");
    (words[0] == "root" ? r.state.root : r.state.journal) = words[1];
}

void read_layout(const Words &words, Reading &r)
{
    need_positional(words, 1, "layout fis|single");
    // A repeated layout line overrides the earlier one; the mtd lines see only the last.
    if (words[1] == "fis")
        r.state.layout = Layout::fis;
    else if (words[1] == "single")
        r.state.layout = Layout::single;
    else
        fail("layout must be fis or single");
}

void read_flash(const Words &words, Reading &r)
{
    // Both keys are optional, so a bare flash line is accepted and changes nothing.
    Keys keys(words, 1);
    if (auto v = keys.take("size"))
        r.flash_size = parse_u64(*v, "size");
    if (auto v = keys.take("image"))
        r.state.image = *v;
    keys.finish();
}

void read_single(const Words &words, Reading &r)
{
    Keys keys(words, 1);
    if (auto v = keys.take("blocks"))
        r.state.single_blocks = parse_u32(*v, "blocks");
    if (auto v = keys.take("formatted")) {
        r.state.formatted = parse_u32(*v, "formatted");
        r.formatted_given = true;
    }
    keys.finish();
}

void read_uptime(const Words &words, Reading &r)
{
    need_positional(words, 1, "uptime SECONDS");
    uint64_t seconds = parse_u64(words[1], "uptime");
    // The limit keeps the cast to int64_t from turning negative.
    if (seconds > INT64_MAX)
        fail("uptime too large");
    r.state.uptime = static_cast<int64_t>(seconds);
}

void read_count(const Words &words, Reading &r)
{
    Keys keys(words, 1);
    // A braced list is evaluated left to right, so a missing op= is reported before a missing
    // target=.
    Counter counter{keys.need("op"), keys.need("target"), parse_u64(keys.need("calls"), "calls")};
    keys.finish();
    r.state.counters.push_back(std::move(counter));
}

void read_directive(Words &&words, size_t line_number, Reading &r)
{
    const std::string &directive = words[0];
    // Word limits are checked here only for these directives and boot; the others rely on Keys and
    // need_positional.
    bool single_word = directive == "root" || directive == "journal" || directive == "layout" || directive == "uptime";
    if ((single_word && words.size() > 2) || (directive == "boot" && words.size() > 1))
        fail("too many words");
    if (directive == "root" || directive == "journal")
        read_path(words, r);
    else if (directive == "layout")
        read_layout(words, r);
    else if (directive == "flash")
        read_flash(words, r);
    else if (directive == "single")
        read_single(words, r);
    else if (directive == "syscall")
        parse_syscall(words, &r.state, &r.s401_value_given);
    else if (directive == "uptime")
        read_uptime(words, r);
    else if (directive == "mtd")
        r.mtd_lines.emplace_back(line_number, std::move(words));
    else if (directive == "md")
        r.state.md.push_back(parse_md(words));
    else if (directive == "net")
        r.state.net.push_back(parse_net(words));
    else if (directive == "fault")
        r.state.faults.push_back(parse_fault(words));
    else if (directive == "count")
        read_count(words, r);
    else if (directive == "boot")
        r.state.boot = true;
    else
        fail("unknown directive '" + directive + "'");
}

// A last line without a newline is still read, and a '\r' before the newline is dropped as a blank
// by split_words.
State parse_lines(std::string_view text, size_t *line_number)
{
    Reading r;
    size_t start = 0;
    *line_number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        ++*line_number;
        if (line.find('\0') != std::string_view::npos)
            fail("NUL byte in line");
        auto words = split_words(line);
        // A line is a comment only when its first word begins with '#'; a '#' later in the line is
        // an ordinary character.
        if (!words.empty() && words[0][0] != '#')
            read_directive(std::move(words), *line_number, r);
    }
    // Each mtd line is parsed with its own line number set, so errors cite it; the number is reset
    // to 0 so whole-state errors carry no line prefix.
    for (auto &[number, words] : r.mtd_lines) {
        *line_number = number;
        r.state.mtd.push_back(parse_mtd(words, r.state.layout));
    }
    *line_number = 0;
    finish_state(&r.state, r.s401_value_given, r.formatted_given, r.flash_size);
    return std::move(r.state);
}

}  // namespace

std::optional<State> parse_state(std::string_view text, std::string *error)
{
    size_t line_number = 0;
    try {
        return parse_lines(text, &line_number);
    } catch (const ParseError &e) {
        if (error)
            *error = line_number ? "line " + std::to_string(line_number) + ": " + e.what : e.what;
        return std::nullopt;
    }
}

}  // namespace ksim
