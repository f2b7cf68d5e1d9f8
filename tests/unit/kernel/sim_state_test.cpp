// The state file: refused when missing or malformed, and kept intact when
// the simulator writes it back.
#include <net/if.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sandbox.h"
#include "sim_fixture.h"

namespace kernel_test {
namespace {

using storalis::test::kSimStatePath;
using storalis::test::RunResult;
using storalis::test::Sandbox;

// Pairs a malformed state text with the exact reason the refusal must give.
struct Malformed {
    const char *text;
    const char *reason;
};

const Malformed kMalformed[] = {
    {"layout weird\n", "line 1: layout must be fis or single"},
    {"uptime abc\n", "line 1: bad number 'abc' for uptime"},
    {"uptime 99999999999999999999999\n", "line 1: bad number '99999999999999999999999' for uptime"},
    {"# comment\n\nmtd /dev/mtd0 name=x size=0x1000\n", "line 3: missing address="},
    {"net eth0 flags=up mtu=1500 color=red\n", "line 1: unknown key 'color'"},
    {"net eth0 flags=up,sideways mtu=1500\n", "line 1: bad number 'sideways' for flags"},
    {"net eth0 flags=up mtu=1500 hwaddr=00:11:22:33:44\n", "line 1: bad hardware address '00:11:22:33:44'"},
    {"net eth0 flags=up mtu=1500 addr=300.1.1.1\n", "line 1: bad IPv4 address '300.1.1.1' for addr"},
    {"frobnicate\n", "line 1: unknown directive 'frobnicate'"},
    {"uptime 5\nmtd \"/dev/mtd0 name=x\n", "line 2: unterminated quote"},
    {"fault fail op=mtd-erase target=* nth=0 errno=5\n", "line 1: nth= counts from 1"},
    {"fault corrupt op=info target=* nth=1\n", "line 1: corrupt faults take op=erase or op=write"},
    {"fault fail op=uptime target=- nth=1\n", "line 1: missing errno="},
    {"syscall 402 present\n", "line 1: unknown system call '402'"},
    {"md /dev/md0 level=1 size=10 raid-disks=2 sync=1,2\n", "line 1: sync= needs three numbers ACTIVE,V1,V2"},
    {"uptime 1 2\n", "line 1: too many words"},
    {"uptime size=3\n", "line 1: expected: uptime SECONDS"},
    {"net eth0 flags=up mtu=1 mtu=2\n", "line 1: key 'mtu' given twice"},
    {"mtd /dev/mtd0 name=a address=0 size=0x1000 erase=0x1000\n", "layout fis needs exactly one mtd line with fis=1"},
    {"layout single\nmtd /dev/mtd0 name=a size=0x1000\n", "layout single needs exactly 8 mtd lines"},
    {"mtd /dev/mtd0 name=a address=0 size=0x1000 erase=0x1000 fis=1\n"
     "mtd /dev/mtd0 name=b address=0x1000 size=0x1000 erase=0x1000\n",
     "device /dev/mtd0 declared twice"},
    {"flash size=0x1000\nmtd /dev/mtd0 name=a address=0x800 size=0x1000 erase=0x1000 fis=1\n",
     "partitions reach beyond the flash size"},
    {"mtd /dev/mtd0 name=ThisNameIsTooLong address=0 size=0x1000 erase=0x1000 fis=1\n",
     "line 1: name longer than 15 characters"},
    {"uptime 1\0\n", "line 1: NUL byte in line"},
};

// Builds the exact message expected on stderr and in the system log, naming the state path.
std::string refusal(const std::string &reason)
{
    return "kernel simulator: refusing state file " + std::string(kSimStatePath) + ": " + reason;
}

// Skips instead of failing when no sandbox can be set up on this host.
class StateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *problem = Sandbox::setup_problem())
            GTEST_SKIP() << "no sandbox (the refusal is logged to the system log): " << problem;
    }
};

// In the sandbox so that the refusal's system-log line is captured, not sent to the host.
TEST_F(StateFile, MalformedStateIsRefusedWithItsLineAndEveryCallFailsWithEio)
{
    // Each case gets a fresh sandbox, so no log lines or files carry over between cases.
    for (const auto &m : kMalformed) {
        SCOPED_TRACE(m.reason);
        Sandbox sb;
        // strlen("uptime 1\0\n") is 8. Adding 2 keeps the NUL and the newline after it, so the
        // reader actually sees the NUL byte.
        std::string text(m.text, std::strlen(m.text) + (std::string_view(m.reason).ends_with("NUL byte in line") ? 2 : 0));
        sb.write(kSimStatePath, text);
        // The child returns 0 only if four unrelated calls all fail with EIO. The && chain stops
        // at the first call that does not.
        RunResult r = sb.call([] {
            ::setenv(KERNEL_SIM_STATE_ENV, std::string(kSimStatePath).c_str(), 1);
            long seconds = 0;
            int mtu = 0;
            uint32_t word = 0;
            bool all_eio = KernelUptime(&seconds) == -1 && errno == EIO && KernelNetGetMtu("eth0", &mtu) == -1 &&
                           errno == EIO && KernelFlashLayoutQuery(&word) == -1 && errno == EIO &&
                           KernelMtdBuffer(1) == -1 && errno == EIO;
            return all_eio ? 0 : 1;
        });
        EXPECT_TRUE(r.ok()) << r;
        // The refusal appears on stderr as exactly one newline-terminated line.
        EXPECT_EQ(r.err, refusal(m.reason) + "\n");
        std::vector<std::string> messages = sb.syslog_messages();
        // Four calls were made, but the system log must hold the refusal exactly once.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), refusal(m.reason)), 1) << ::testing::PrintToString(messages);
    }
}

TEST_F(StateFile, MissingStateIsRefusedByName)
{
    Sandbox sb;
    RunResult r = sb.call([] {
        ::setenv(KERNEL_SIM_STATE_ENV, "/dev/.storalis/sim/absent", 1);
        KernelMdSyncStatus sync{};
        return KernelMdGetSyncStatus(0, &sync) == -1 && errno == EIO ? 0 : 1;
    });
    EXPECT_TRUE(r.ok()) << r;
    // The reason for a missing file is the standard text for ENOENT.
    std::string message = "kernel simulator: refusing state file /dev/.storalis/sim/absent: No such file or directory";
    EXPECT_EQ(r.err, message + "\n");
    std::vector<std::string> messages = sb.syslog_messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), message), messages.end());
}

// Random bytes never crash the reader: it refuses them or accepts them.
TEST_F(StateFile, GarbageNeverCrashesTheSimulator)
{
    Sandbox sb;
    RunResult r = sb.call([] {
        ::setenv(KERNEL_SIM_STATE_ENV, std::string(kSimStatePath).c_str(), 1);
        // A fixed seed gives the same 300 inputs on every run, so a crash can be reproduced.
        uint32_t seed = 12345;
        // The alphabet holds directive and key fragments, so random text often gets past
        // tokenising into the deeper parsing paths.
        const std::string alphabet = "mtd net md fault count root layout flash single syscall uptime journal "
                                     "name= size= address= erase= fis=1 0x \"\\=,:+-*.\n\t0123456789abcdefx";
        for (int round = 0; round < 300; ++round) {
            std::string text;
            for (int i = 0; i < 200; ++i) {
                // Linear congruential step. Only bits 16 and up are used, because the low bits of
                // such a generator repeat with short periods.
                seed = seed * 1103515245u + 12345u;
                text += alphabet[(seed >> 16) % alphabet.size()];
            }
            // The state file is rewritten every round. reset() closes it so the calls below read
            // the complete text.
            slib::File f(std::fopen(std::string(kSimStatePath).c_str(), "w"));
            if (!f)
                return 2;
            std::fwrite(text.data(), 1, text.size(), f.get());
            f.reset();
            long seconds = 0;
            int mtu = 0;
            // Results are ignored. The child passes if it survives all rounds and returns 0.
            KernelUptime(&seconds);
            KernelNetGetMtu("eth0", &mtu);
            KernelMtdErase(0, 0, 0x1000);
        }
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

// Outside the sandbox: a state the simulator wrote back reads back to the same answers.
TEST_F(SimTest, RewrittenStateKeepsEveryDeclaration)
{
    // The state uses every directive kind, a quoted name with escaped quotes, a size above 32 bits
    // and two faults, so that a rewrite has to round-trip each of them.
    state("layout fis\nflash size=0x20000 image=flash.img\nuptime 301\nsyscall 401 present value=0x2\n"
          "syscall 405 absent\n"
          "mtd /dev/mtd6 name=\"RedBoot Config\" address=0x0 size=0x1000 erase=0x1000 locked=1\n"
          "mtd /dev/mtd7 name=\"FIS \\\"Directory\\\"\" address=0x1000 size=0x1000 erase=0x1000 fis=1\n"
          "md /dev/md2 level=-1 size=5000000000 member-kib=7 raid-disks=3 chunk=4096 sync=1,0,0 spare=1\n"
          "net eth0 flags=up,running,0x10000 mtu=1500 addr=10.1.2.3 hwaddr=aa:bb:cc:dd:ee:ff duplex=unknown\n"
          "fault fail op=net-get-mtu target=eth0 nth=5+ errno=7\n"
          "fault corrupt op=erase target=/dev/mtd6 nth=9 offset=0x10 value=0x7\n");
    // This MTU change rewrites the state file. Its text becomes the reference.
    ASSERT_EQ(KernelNetSetMtu("eth0", 1400), 0);
    std::string first = state_text();
    // Repeating the same MTU, and setting flags that differ from the stored ones only in the
    // running bit, must leave the file byte-identical.
    ASSERT_EQ(KernelNetSetMtu("eth0", 1400), 0);  // no change: no rewrite
    ASSERT_EQ(KernelNetSetFlags("eth0", IFF_UP | 0x10000), 0);
    ASSERT_EQ(KernelNetSetFlags("eth0", IFF_UP | 0x10000), 0);
    EXPECT_EQ(state_text(), first);
    // The declared flash image file is created at the declared size.
    EXPECT_TRUE(fs::exists(dir_ / "flash.img"));
    EXPECT_EQ(fs::file_size(dir_ / "flash.img"), 0x20000u);

    long seconds = 0;
    ASSERT_EQ(KernelUptime(&seconds), 0);
    EXPECT_EQ(seconds, 301);
    uint32_t word = 0;
    ASSERT_EQ(KernelFlashLayoutQuery(&word), 0);
    // The layout word is the value= from syscall 401.
    EXPECT_EQ(word, 2u);
    // syscall 405 is declared absent, which the test expects to surface as errno 38.
    EXPECT_EQ(KernelMtdBuffer(1), -1);
    EXPECT_EQ(errno, 38);
    Fd locked = open("/dev/mtd6");
    EXPECT_EQ(KernelMtdErase(locked.get(), 0, 0x1000), -1);
    EXPECT_EQ(errno, EROFS);
    Fd md = open("/dev/md2", O_RDONLY);
    uint64_t size = 0;
    ASSERT_EQ(KernelBlkGetSize64(md.get(), &size), 0);
    // 5000000000 is above 2^32 (4294967296), so the rewrite must keep all 64 bits.
    EXPECT_EQ(size, 5000000000u);
    KernelMdArrayInfo info{};
    ASSERT_EQ(KernelMdGetArrayInfo(md.get(), &info), 0);
    EXPECT_EQ(info.level, -1);
    EXPECT_EQ(info.spare_disks, 1);
    int flags = 0, mtu = 0;
    ASSERT_EQ(KernelNetGetFlags("eth0", &flags), 0);
    // The running bit survives the set calls that left it out.
    EXPECT_EQ(flags, IFF_UP | IFF_RUNNING | 0x10000);
    ASSERT_EQ(KernelNetGetMtu("eth0", &mtu), 0);
    EXPECT_EQ(mtu, 1400);
    KernelEthSettings eth{};
    ASSERT_EQ(KernelNetGetEthSettings("eth0", &eth), 0);
    // duplex=unknown reads back as 0xFF.
    EXPECT_EQ(eth.duplex, 0xFF);
    KernelFisEntryUpdate entry{};
    std::strcpy(entry.name, "RedBoot Config");
    Fd fis = open("/dev/mtd7");
    EXPECT_EQ(KernelMtdModifyFisEntry(fis.get(), &entry), -1);  // the directory holds no records
    EXPECT_EQ(errno, ENOENT);
    // The earlier get was the first, these are the second to fourth, and the next is the fifth. So
    // the nth=5+ count survived the rewrite.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(KernelNetGetMtu("eth0", &mtu), 0);
    EXPECT_EQ(KernelNetGetMtu("eth0", &mtu), -1);  // the fifth get
    EXPECT_EQ(errno, 7);
}

TEST_F(SimTest, StateRewriteKeepsTheFileMode)
{
    state("net eth0 flags=up mtu=1500\n");
    // A rewrite must keep this mode and leave no state.* temporary file behind. Only state.lock
    // may remain, and for it the expected find() result is 0.
    ASSERT_EQ(::chmod(state_path().c_str(), 0640), 0);
    ASSERT_EQ(KernelNetSetMtu("eth0", 1000), 0);
    struct stat st {};
    ASSERT_EQ(::stat(state_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    for (const auto &entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("state."), entry.path().filename().string() == "state.lock" ? 0u : std::string::npos)
            << "left behind: " << entry.path();
}

}  // namespace
}  // namespace kernel_test
