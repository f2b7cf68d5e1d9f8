// The user and group databases at 10,000 users and 1,000 groups, in a sandbox of their own: a
// look-up by name and by uid through the database against a linear scan of /etc/passwd for the
// same users (the database should be at least ten times faster), the cold rebuild of each cache
// from its text files, adding one user (every account file regenerated) and listing the members
// of a group, and building the share store from an smb.conf of 100 shares whose lists name users
// and groups. Each iteration runs a batch inside the sandbox and only the batch is timed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/share.h>
#include <sdk/strlist.h>
#include <sdk/user.h>

#include "sandbox.h"

using namespace storalis::test;

namespace {

constexpr int kUsers = 10000;
constexpr int kGroups = 1000;
constexpr int kMembersPerGroup = 10;
constexpr int kBigGroupMembers = 1000;
constexpr int kFirstUid = 20000;  // above the range handed out, so new users still find a uid
constexpr int kFirstGid = 65536;
constexpr int kBatch = 200;
constexpr int kShares = 100;
constexpr const char *kShareConf = "/tmp/bench-smb.conf";
constexpr const char *kShareStore = "/tmp/bench-share";

std::string user_name(int i) { return "user" + std::to_string(i); }

// Users spread over the whole file in a fixed shuffled order.
std::vector<int> lookup_order()
{
    std::vector<int> order(kUsers);
    for (int i = 0; i < kUsers; ++i)
        order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(2026));
    order.resize(kBatch);
    return order;
}

// Shares whose three lists each name users and a group, as the web interface writes them.
std::string share_conf()
{
    std::string conf = "[global]\n\tworkgroup = WORKGROUP\n";
    for (int s = 0; s < kShares; ++s) {
        const std::string name = "share" + std::to_string(s);
        conf += "[" + name + "]\n\tpath = /volume1/" + name + "\n\tguest ok = no\n\twriteable = no\n" +
                "\tinvalid users = " + user_name(s) + "\n\tread list = " + user_name(s + 1) + ",@group" +
                std::to_string(s) + "\n\twrite list = " + user_name(s + 2) + ",ghost\n";
    }
    return conf;
}

void write_accounts(Sandbox &sb)
{
    std::string passwd = "root:x:0:0:root:/root:/bin/sh\n"
                         "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                         "guest:x:1025:100:Guest:/nonexist:/bin/sh\n";
    std::string shadow = "root:*:10933:0:99999:7:::\nadmin:*:10933:0:99999:7:::\nguest:*:10933:0:99999:7:::\n";
    std::string conf = "#$_@UID__INDEX@_$1025$\n# record user misc, format \"user_name:user_privilege:user_mail\"\n";
    std::string smb;
    const std::string hashes = ":552902031BEDE9EFAAD3B435B51404EE:878D8014606CDA29677A44EFA1353FC7:[U          ]:LCT-5F000000:\n";
    for (int i = 0; i < kUsers; ++i) {
        const std::string name = user_name(i);
        const std::string uid = std::to_string(kFirstUid + i);
        passwd += name + ":x:" + uid + ":100:User " + std::to_string(i) + ":/var/services/homes/" + name + ":/bin/sh\n";
        shadow += name + ":$1$ab$hvCg9rpEOpYmw5GjQrXwb1:10933:0:99999:7:::\n";
        conf += name + ":3:" + name + "@example.com\n";
        smb += name + ":" + uid + hashes;
    }
    std::string group = "#$_@GID__INDEX@_$" + std::to_string(kFirstGid + kGroups) + "$\nroot:x:0:\nusers:x:100:\n";
    std::string desc;
    for (int g = 0; g < kGroups; ++g) {
        const int size = g == 0 ? kBigGroupMembers : kMembersPerGroup;
        std::string members;
        for (int m = 0; m < size; ++m)
            members += (m == 0 ? "" : ",") + user_name((g * kMembersPerGroup + m) % kUsers);
        group += "group" + std::to_string(g) + ":x:" + std::to_string(kFirstGid + g) + ":" + members + "\n";
        desc += "group" + std::to_string(g) + ":Group " + std::to_string(g) + "\n";
    }
    sb.write("/etc/passwd", passwd);
    sb.write("/etc/shadow", shadow, 0600);
    sb.write("/etc/kivouser.conf", conf);
    sb.write("/usr/kivo/etc/private/smbpasswd", smb, 0600);
    sb.write("/etc/group", group);
    sb.write("/etc/group_desc", desc);
    sb.write("/usr/kivo/etc/smb.conf", "[global]\n\tworkgroup=\"WORKGROUP\"\n\tsecurity=\"user\"\n");
    sb.write("/etc/kivoinfo.conf", "runsamba=\"yes\"\nuserHomeEnable=\"no\"\ncodepage=\"enu\"\n");
    sb.write(kShareConf, share_conf());
    sb.write("/etc.defaults/kivoinfo.conf", "guestsupport=\"yes\"\nmaxaccounts=\"20000\"\nsupport_download=\"no\"\n");
}

// One sandbox for the whole program, with the caches built once.
Sandbox *g_sandbox = nullptr;

Sandbox &sandbox()
{
    if (g_sandbox == nullptr) {
        g_sandbox = new Sandbox;
        write_accounts(*g_sandbox);
        g_sandbox->call([] {
            KIVOUSER *user = nullptr;
            KIVOGROUP *group = nullptr;
            const int rc = KIVOUserGet("admin", &user) | KIVOGroupGet("group1", &group);
            free(user);
            free(group);
            return rc == 0 ? 0 : 1;
        });
    }
    return *g_sandbox;
}

std::map<std::string, double> g_seconds;  // mean per batch, for the ratios

// Runs batch in the sandbox per iteration; only the batch is timed. items: per batch.
void measure(benchmark::State &state, const char *name, int items, const std::function<bool()> &batch)
{
    if (Sandbox::setup_problem()) {
        state.SkipWithError(Sandbox::setup_problem());
        return;
    }
    Sandbox &sb = sandbox();
    double sum = 0;
    for (auto _ : state) {
        const RunResult result = sb.call([&] {
            const auto start = std::chrono::steady_clock::now();
            if (!batch())
                return 1;
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            Sandbox::report(std::to_string(took.count()));
            return 0;
        });
        if (!result.ok()) {
            state.SkipWithError((std::string(name) + " failed: " + result.report).c_str());
            return;
        }
        const double seconds = std::stod(result.report);
        state.SetIterationTime(seconds);
        sum += seconds;
    }
    g_seconds[name] = sum / double(state.iterations()) / items;
    state.SetItemsProcessed(state.iterations() * items);
}

// How a user is found without the cache: /etc/passwd read from its start to the line whose
// field (0 the name, 2 the uid) equals text.
bool scan_passwd(const std::string &text, int field)
{
    FILE *file = fopen("/etc/passwd", "r");
    if (file == nullptr)
        return false;
    char *line = nullptr;
    size_t size = 0;
    bool found = false;
    while (!found && getline(&line, &size, file) > 0) {
        const char *start = line;
        for (int f = 0; f < field && start != nullptr; ++f) {
            start = strchr(start, ':');
            start = start == nullptr ? nullptr : start + 1;
        }
        found = start != nullptr && strncmp(start, text.c_str(), text.size()) == 0 && start[text.size()] == ':';
    }
    free(line);
    fclose(file);
    return found;
}

void BM_PasswdScanByName(benchmark::State &state)
{
    measure(state, "scan by name", kBatch, [] {
        for (const int i : lookup_order())
            if (!scan_passwd(user_name(i), 0))
                return false;
        return true;
    });
}

void BM_PasswdScanByUid(benchmark::State &state)
{
    measure(state, "scan by uid", kBatch, [] {
        for (const int i : lookup_order())
            if (!scan_passwd(std::to_string(kFirstUid + i), 2))
                return false;
        return true;
    });
}

void BM_UserGetByName(benchmark::State &state)
{
    measure(state, "get by name", kBatch, [] {
        for (const int i : lookup_order()) {
            KIVOUSER *user = nullptr;
            const bool found = KIVOUserGet(user_name(i).c_str(), &user) == 0;
            free(user);
            if (!found)
                return false;
        }
        return true;
    });
}

void BM_UserGetByUid(benchmark::State &state)
{
    measure(state, "get by uid", kBatch, [] {
        for (const int i : lookup_order()) {
            KIVOUSER *user = nullptr;
            const bool found = KIVOUserGetByUid(kFirstUid + i, &user) == 0;
            free(user);
            if (!found)
                return false;
        }
        return true;
    });
}

// The same look-ups on a database handle held open: what one store read costs without the
// opening, checking and locking that every public look-up does.
void BM_UserDBGetByName(benchmark::State &state)
{
    measure(state, "held handle get by name", kBatch, [] {
        KIVOUSERDB *db = KIVOUserDBOpen();
        bool found = db != nullptr;
        for (const int i : lookup_order()) {
            std::string upper = user_name(i);
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            KIVOUSER *user = nullptr;
            found = found && KIVOUserDBGet(db, upper.c_str(), &user) == 0;
            free(user);
        }
        KIVOUserDBClose(db);
        return found;
    });
}

// Opening (with its check of the text files) and closing the database, as each look-up does.
void BM_UserDBOpenClose(benchmark::State &state)
{
    measure(state, "open and close", kBatch, [] {
        for (int i = 0; i < kBatch; ++i) {
            KIVOUSERDB *db = KIVOUserDBOpen();
            if (db == nullptr)
                return false;
            KIVOUserDBClose(db);
        }
        return true;
    });
}

void BM_UserCacheColdRebuild(benchmark::State &state)
{
    measure(state, "user cache rebuild", 1, [] { return KIVOUserDBRebuild() == 0; });
}

void BM_GroupCacheColdRebuild(benchmark::State &state)
{
    measure(state, "group cache rebuild", 1, [] { return KIVOGroupDBRebuild() == 0; });
}

// One new user each time (the sandbox keeps it, so the files grow by one line per iteration);
// each batch runs in a child of its own, so the name comes from the clock.
void BM_UserAdd(benchmark::State &state)
{
    measure(state, "add user", 1, [] {
        std::string name = "new" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        char password[] = "secret";
        char empty[] = "";
        KIVOUSER from{name.data(), password, -1, -1, empty, empty, empty, -1, 0, empty, 0, 3, 0};
        KIVOUSER *user = nullptr;
        const bool done = KIVOUserAlloc(&user, &from) == 0 && KIVOUserSet(nullptr, user) == 0;
        free(user);
        if (!done)
            Sandbox::report("error " + std::to_string(SLIBErrorGet()));
        return done;
    });
}

bool list_members(const char *group, size_t expected)
{
    SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
    const int rc = KIVOGroupListMember(group, &list);
    const bool complete = rc >= 0 && list != nullptr && list->count == expected;
    if (!complete)
        Sandbox::report("rc " + std::to_string(rc) + " error " + std::to_string(SLIBErrorGet()) + " count " +
                        std::to_string(list != nullptr ? list->count : 0));
    SLIBSzListFree(list);
    return complete;
}

void BM_GroupListMembers(benchmark::State &state)
{
    const int members = static_cast<int>(state.range(0));
    const std::string group = members == kBigGroupMembers ? "group0" : "group1";
    measure(state, members == kBigGroupMembers ? "list 1000 members" : "list 10 members", 1,
            [&] { return list_members(group.c_str(), static_cast<size_t>(members)); });
}

// The share store built afresh from smb.conf: every share's lists are checked against the user
// and group databases.
void BM_ShareBuild(benchmark::State &state)
{
    measure(state, "share build", 1, [] {
        unlink(kShareStore);
        KIVOSHAREDB db{};
        db.pShareDB = KIVOBDbOpenMode(kShareStore, O_RDWR | O_CREAT, 0, 0644);
        FILE *conf = fopen(kShareConf, "re");
        const std::string last = "SHARE" + std::to_string(kShares - 1);
        const bool built = db.pShareDB != nullptr && conf != nullptr && KIVOShareDBBuild(conf, &db) == 0 &&
                           KIVOShareDBCheckExists(&db, last.c_str(), static_cast<int>(last.size()) + 1) == 1;
        if (conf != nullptr)
            fclose(conf);
        KIVOBDbClose(db.pShareDB);
        return built;
    });
}

BENCHMARK(BM_PasswdScanByName)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_PasswdScanByUid)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_UserGetByName)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_UserGetByUid)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_UserDBGetByName)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_UserDBOpenClose)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_UserCacheColdRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GroupCacheColdRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UserAdd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GroupListMembers)->Arg(kMembersPerGroup)->Arg(kBigGroupMembers)->ArgName("members")->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_ShareBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void print_ratio(const char *scan, const char *get)
{
    if (g_seconds.count(scan) && g_seconds.count(get) && g_seconds[get] > 0)
        std::printf("%s %.1f us, %s %.1f us: %.0fx (at least 10x wanted)\n", scan, 1e6 * g_seconds[scan], get,
                    1e6 * g_seconds[get], g_seconds[scan] / g_seconds[get]);
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_ratio("scan by name", "get by name");
    print_ratio("scan by uid", "get by uid");
    print_ratio("scan by name", "held handle get by name");
    delete g_sandbox;
    return 0;
}
