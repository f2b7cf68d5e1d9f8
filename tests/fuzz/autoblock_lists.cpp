// The auto-block list /etc/kivoIPs.deny, the FTP block list of /etc/hosts.deny and the FTP
// chroot list, as any file at their paths.
// Input: a byte choosing the file, then (list) a byte choosing the key's record, four bytes of
// the time "now" and the list's bytes; (hosts.deny) its text; (chroot list) a name up to a NUL and
// the list's text.
// Properties: every walk of the auto-block list agrees with a plain decoding of its records, and
// an address blocked is found; the blocked addresses of hosts.deny are addresses, and none is left
// once all are deleted, the other lines kept; a name added to the chroot list is listed, once,
// and no longer once deleted.
#include <arpa/inet.h>
#include <stdint.h>
#include <sys/file.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include <sdk/autoblock.h>
#include <sdk/net.h>
#include <sdk/strlist.h>

#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

using storalis::fuzz::get_file;
using storalis::fuzz::Input;
using storalis::fuzz::put_file;

struct ListFree {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};
using List = std::unique_ptr<SLIBSTRLIST, ListFree>;

// ---- /etc/kivoIPs.deny ----

struct Record {
    uint32_t at;
    uint32_t address;
};

Record record_at(std::string_view bytes, size_t index)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data()) + index * KIVO_AUTOBLOCK_RECORD_SIZE;
    Record r{};
    r.at = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    memcpy(&r.address, b + 4, 4);
    return r;
}

bool current(const Record &r, int64_t now, int64_t expire)
{
    return r.at != 0 && r.address != 0 && (expire == 0 || static_cast<int64_t>(r.at) + expire > now);
}

int g_calls = 0;
int count_call(uint32_t, uint32_t)
{
    ++g_calls;
    return 0;
}

AUTOBLOCK_MMAP_CONTEXT context(int op, int size, int now, int expire)
{
    AUTOBLOCK_MMAP_CONTEXT ctx{};
    ctx.prot = op == AUTOBLOCK_OP_ZERO ? PROT_READ | PROT_WRITE : PROT_READ;
    ctx.mapFlags = MAP_SHARED;
    ctx.op = op;
    ctx.lockOp = LOCK_EX;
    ctx.openFlags = op == AUTOBLOCK_OP_ZERO ? O_RDWR : O_RDONLY;
    ctx.size = size;
    ctx.now = now;
    ctx.expireSeconds = expire;
    ctx.path = KIVO_AUTOBLOCK_LIST_PATH;
    ctx.fn = count_call;
    return ctx;
}

// What the walks of the list should give for key, from a plain decoding of its records.
struct Model {
    int current = 0;
    bool found = false;
    std::string kept;
};

Model model_of(std::string_view bytes, uint32_t key, int now, int expire)
{
    Model model;
    for (size_t i = 0; i < bytes.size() / KIVO_AUTOBLOCK_RECORD_SIZE; ++i) {
        const Record r = record_at(bytes, i);
        if (!current(r, now, expire))
            continue;
        ++model.current;
        model.found = model.found || r.address == key;
        if (r.address != key)
            model.kept.append(bytes.substr(i * KIVO_AUTOBLOCK_RECORD_SIZE, KIVO_AUTOBLOCK_RECORD_SIZE));
    }
    return model;
}

void walks(int size, uint32_t key, int now, int expire, const Model &model)
{
    const uint32_t keys[] = {key, 0};
    AUTOBLOCK_MMAP_CONTEXT ctx = context(AUTOBLOCK_OP_FIND, size, now, expire);
    FUZZ_CHECK(AutoBlockIMmapProcess(&ctx, -1, &key) == (model.found ? 1 : 0));
    ctx = context(AUTOBLOCK_OP_CALLBACK, size, now, expire);
    g_calls = 0;
    FUZZ_CHECK(AutoBlockIMmapProcess(&ctx, -1, nullptr) == 0 && g_calls == model.current);
    for (int op : {AUTOBLOCK_OP_COPY_BUT, AUTOBLOCK_OP_COPY_BUT_LIST}) {
        put_file("/tmp/kept", "");
        slib::Fd out(::open("/tmp/kept", O_WRONLY | O_TRUNC | O_CLOEXEC));
        ctx = context(op, size, now, expire);
        const int result = AutoBlockIMmapProcess(&ctx, out.get(), op == AUTOBLOCK_OP_COPY_BUT ? &key : keys);
        FUZZ_CHECK(result == (op == AUTOBLOCK_OP_COPY_BUT && !model.found ? 1 : 0));
        FUZZ_CHECK(get_file("/tmp/kept") == model.kept);
    }
    ctx = context(AUTOBLOCK_OP_ZERO, size, now, expire);
    FUZZ_CHECK(AutoBlockIMmapProcess(&ctx, -1, &key) == 0);
    ctx = context(AUTOBLOCK_OP_FIND, size, now, expire);
    FUZZ_CHECK(AutoBlockIMmapProcess(&ctx, -1, &key) == 0);
}

// A block at the present time is found afterwards.
void block(std::string_view bytes, uint32_t key)
{
    put_file(KIVO_AUTOBLOCK_LIST_PATH, bytes);
    char text[INET_ADDRSTRLEN] = {};
    const in_addr address{key};
    FUZZ_CHECK(inet_ntop(AF_INET, &address, text, sizeof text) != nullptr);
    if (key == 0) {
        FUZZ_CHECK(KIVOAutoBlockIPAdd(text) == -1);
        return;
    }
    FUZZ_CHECK(KIVOAutoBlockIPAdd(text) == 0);
    const std::string after = get_file(KIVO_AUTOBLOCK_LIST_PATH);
    FUZZ_CHECK(after.size() % KIVO_AUTOBLOCK_RECORD_SIZE == 0);
    const AUTOBLOCK_MMAP_CONTEXT ctx =
        context(AUTOBLOCK_OP_FIND, static_cast<int>(after.size()), static_cast<int>(time(nullptr)), 0);
    FUZZ_CHECK(AutoBlockIMmapProcess(&ctx, -1, &key) == 1);
}

void block_list(Input &in)
{
    const uint8_t pick = in.byte();
    int now = 0;
    for (int i = 0; i < 4; ++i)
        now |= in.byte() << (8 * i);
    const int expire = (pick & 1) ? 86400 : 0;
    const std::string bytes(in.rest());
    put_file(KIVO_AUTOBLOCK_LIST_PATH, bytes);
    const int size = static_cast<int>(bytes.size());
    const size_t records = bytes.size() / KIVO_AUTOBLOCK_RECORD_SIZE;
    // The key: an address of the list, or one it is unlikely to hold.
    const uint32_t key = records > 0 ? record_at(bytes, (pick >> 1) % records).address : htonl(0x0a000001);
    if (size % KIVO_AUTOBLOCK_RECORD_SIZE != 0) {
        const AUTOBLOCK_MMAP_CONTEXT ctx = context(AUTOBLOCK_OP_FIND, size, now, expire);
        FUZZ_CHECK(AutoBlockIMmapProcess(&ctx, -1, &key) == -1);
        return;
    }
    if (size > 0)
        walks(size, key, now, expire, model_of(bytes, key, now, expire));
    block(bytes, key);
}

// ---- /etc/hosts.deny ----

std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

// Whether every line of part appears in whole, in order.
bool kept_in_order(const std::vector<std::string> &part, const std::vector<std::string> &whole)
{
    size_t at = 0;
    for (const std::string &line : part) {
        while (at < whole.size() && whole[at] != line)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

void hosts_deny(Input &in)
{
    const std::string text(in.rest());
    put_file(KIVO_HOSTS_DENY_PATH, text);
    List list(PslSLIBSzListAlloc(512));
    SLIBSTRLIST *raw = list.release();
    const int count = ConnSecurityDenyIPEnum(&raw);
    list.reset(raw);
    FUZZ_CHECK(count >= 0 && static_cast<uint32_t>(count) == list->count);
    for (int i = 0; i < count; ++i)
        FUZZ_CHECK(KIVONetIsIPAddr(SLIBSzListGet(list.get(), i)) == 1);
    const int dropped = ConnSecurityDenyIPDelete(list.get());
    FUZZ_CHECK(dropped == count);
    const std::string after = get_file(KIVO_HOSTS_DENY_PATH);
    FUZZ_CHECK(kept_in_order(lines_of(after), lines_of(text)));
    List again(PslSLIBSzListAlloc(512));
    raw = again.release();
    const int left = ConnSecurityDenyIPEnum(&raw);
    again.reset(raw);
    FUZZ_CHECK(left == 0);
}

// ---- the FTP chroot list ----

int listed(const std::string &name)
{
    List list(PslSLIBSzListAlloc(512));
    SLIBSTRLIST *raw = list.release();
    const int count = KIVOFTPEnumChrootUser(&raw);
    list.reset(raw);
    FUZZ_CHECK(count >= 0);
    int times = 0;
    for (int i = 0; i < count; ++i)
        times += strcasecmp(SLIBSzListGet(list.get(), i), name.c_str()) == 0;
    return times;
}

void chroot_list(Input &in)
{
    const std::string name = in.text('\0');
    put_file(KIVO_FTP_CHROOT_PATH, in.rest());
    listed(name);
    List one(PslSLIBSzListAlloc(512));
    SLIBSTRLIST *raw = one.release();
    FUZZ_CHECK(SLIBSzListPush(&raw, name.c_str()) >= 0);
    one.reset(raw);
    const bool added = KIVOFTPAddChrootUser(one.get()) == 0;
    // Domain users are listed only where their homes are on; other names read back as added.
    if (added && name.find('\\') == std::string::npos)
        FUZZ_CHECK(listed(name) == 1);
    if (KIVOFTPDeleteChrootUser(one.get()) == 0)
        FUZZ_CHECK(listed(name) == 0);
}

}  // namespace

void storalis::fuzz::prepare_appliance()
{
    // A policy without mail: blocks never expire.
    put_file("/etc/kivoinfo.conf", "autoblock_attempts=\"3\"\nautoblock_attempt_min=\"5\"\n"
                                   "autoblock_expriedday=\"0\"\nautoblock_notify=\"no\"\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    switch (in.byte() % 3) {
    case 0:
        block_list(in);
        break;
    case 1:
        hosts_deny(in);
        break;
    default:
        chroot_list(in);
        break;
    }
    return 0;
}
