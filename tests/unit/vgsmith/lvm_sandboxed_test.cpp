// Functions that log, run tools or use the appliance's fixed paths, inside the sandbox.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lvm_internal.h"
#include "sandboxed.h"

namespace vgsmith_unit {
namespace {

using Calls = std::vector<std::vector<std::string>>;

// Splits the text on newlines and sorts the lines, so text whose line order follows the hash can
// still be compared. For "a\nb\n": the first line runs from 0 to 1, the second from 2 to 3, and
// then start is 4, the size, so no empty third line is added.
std::vector<std::string> SortedLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // find returns npos when no newline is left; min turns that into the text size, so a last
        // line without a newline is kept.
        std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class LvmSandboxed : public Sandboxed {};

// Every null argument returns -1. The log must name the source file of the parser and say "Bad
// parameters". LVMRemove with an md path also returns -1.
TEST_F(LvmSandboxed, BadParametersAreLogged)
{
    in_sandbox([] {
        LVMPvSb sb{};
        EXPECT_EQ(LVMPvParseLine(nullptr, &sb), -1);
        EXPECT_EQ(LVMPvParseLine("  /dev/md2||", nullptr), -1);
        LVMVgInfo *info = nullptr;
        EXPECT_EQ(LVMVgSb2Info(nullptr, &info), -1);
        EXPECT_EQ(LVMVgListSearch(nullptr, "/dev/vg1", nullptr), -1);
        EXPECT_EQ(LVMCreate(nullptr, "/dev/vg1", "lv"), -1);
        EXPECT_EQ(LVMRemove("/dev/md2", "lv"), -1);
        EXPECT_EQ(LVMPvSbEnum(nullptr), -1);
        EXPECT_EQ(LVMVgSbEnum(nullptr), -1);
    });
    EXPECT_TRUE(logged_containing("lvm_pv_parse_line.cpp:")) << all_messages();
    EXPECT_TRUE(logged_containing("Bad parameters")) << all_messages();
}

// A path that is neither a VG nor an md device returns -1 and logs "Unsupported path". This keeps
// it apart from 0, which means not found. /dev/data is refused even though it could be a VG name.
TEST_F(LvmSandboxed, SearchOfUnsupportedPaths)
{
    in_sandbox([] {
        auto *vg = static_cast<LVMVgInfo *>(calloc(1, sizeof(LVMVgInfo)));
        snprintf(vg->name, sizeof(vg->name), "/dev/vg1");
        LVMVgList *list = nullptr;
        ASSERT_EQ(LVMVgListPush(&list, vg), 0);
        EXPECT_EQ(LVMVgListSearch(list, "/dev/sda", nullptr), -1);
        EXPECT_EQ(LVMVgListSearch(list, "/dev/data", nullptr), -1);
        LVMVgListFree(list);
    });
    EXPECT_TRUE(logged_containing("Unsupported path: /dev/sda")) << all_messages();
    EXPECT_TRUE(logged_containing("Unsupported path: /dev/data")) << all_messages();
}

TEST_F(LvmSandboxed, VgInfoSetWritesBothFiles)
{
    in_sandbox([] {
        auto *vg = static_cast<LVMVgInfo *>(calloc(1, sizeof(LVMVgInfo)));
        snprintf(vg->name, sizeof(vg->name), "/dev/vg1");
        snprintf(vg->uuid, sizeof(vg->uuid), "U-1");
        for (auto [path, word] : {std::pair{"/dev/md2", "normal"}, std::pair{"/dev/md3", "missing"}}) {
            const char *pair[2] = {path, word};
            LVMPv *pv = nullptr;
            ASSERT_EQ(LVMPvNew(pair, &pv), 0);
            ASSERT_EQ(LVMPvListPush(&vg->pv_list, pv), 0);
            free(pv);
        }
        vg->pv_count = 2;
        // LVMVgInfoSet writes two files: LVM_CONF_PATH with every PV value blank, and
        // /tmp/lvm.status with the real status words.
        EXPECT_EQ(LVMVgInfoSet("/dev/vg1", vg), 0);
        // Written again: the section is replaced, not repeated.
        snprintf(vg->uuid, sizeof(vg->uuid), "U-2");
        EXPECT_EQ(LVMVgInfoSet("/dev/vg1", vg), 0);

        LVMVgInfo *back = nullptr;
        // The conf file stores only blanks, so the PV that was missing reads back from it as
        // normal.
        ASSERT_EQ(LVMVgInfoGet(LVM_CONF_PATH, "/dev/vg1", &back), 1);
        EXPECT_EQ(back->pv_count, 2);
        for (LVMPvList *e = back->pv_list; e; e = e->next)
            EXPECT_EQ(e->pv->status, LVM_PV_NORMAL) << e->pv->path; // the blank reads as normal
        EXPECT_STREQ(back->uuid, "U-2");
        LVMVgInfoFree(back);
        LVMVgInfoFree(vg);
        EXPECT_EQ(LVMVgInfoSet(nullptr, vg), -1);
        EXPECT_EQ(LVMVgInfoSet("/dev/vg1", nullptr), -1);
    });
    std::string conf = sb_->read("/etc/lvm.conf");
    std::string status = sb_->read("/tmp/lvm.status");
    // A blank line, the header, then the keys in the hash's order.
    ASSERT_EQ(conf.rfind("\n[/dev/vg1]\n", 0), 0u) << conf;
    EXPECT_EQ(SortedLines(conf.substr(12)), SortedLines("\t/dev/md2=\" \"\n\t/dev/md3=\" \"\n\tuuid=\"U-2\"\n"));
    EXPECT_NE(status.find("\t/dev/md3=\"missing\"\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\t/dev/md2=\"normal\"\n"), std::string::npos) << status;
    // The status file, too, holds a single vg1 section after the two writes.
    EXPECT_EQ(status.find("[/dev/vg1]"), status.rfind("[/dev/vg1]")) << status;
}

TEST_F(LvmSandboxed, FileSetIntoAMissingDirectory)
{
    in_sandbox([] {
        vgsmith::HashPtr hash(SLIBSzHashAlloc(1024));
        // fopen fails when the parent directory is missing, and FileSet returns -1 and logs the
        // path.
        EXPECT_EQ(LVMVgInfoFileSet("/var/no/such/dir/lvm.conf", "/dev/vg1", hash.get()), -1);
    });
    EXPECT_TRUE(logged_containing("Failed to fopen /var/no/such/dir/lvm.conf")) << all_messages();
}

// Paths other than md devices are refused with -1 before blockdev runs, and a null path is logged
// as NULL. The fake blockdev records no call at all.
TEST_F(LvmSandboxed, TuningRefusesOtherDevices)
{
    sb_->fake_tool("/sbin/blockdev");
    in_sandbox([] {
        EXPECT_EQ(LVMTuningPerformance("/dev/sda1"), -1);
        EXPECT_EQ(LVMTuningPerformance(nullptr), -1);
        EXPECT_EQ(KIVORaidMdStripeCacheSizeSet("/dev/hda", 1024), -1);
        EXPECT_EQ(KIVOBlkDevReadaheadSet(nullptr, 16384), -1);
    });
    EXPECT_TRUE(logged_containing("illegal device path: /dev/sda1 ")) << all_messages();
    EXPECT_TRUE(logged_containing("illegal device path: NULL ")) << all_messages();
    EXPECT_TRUE(logged_containing("illegal device path: /dev/hda ")) << all_messages();
    EXPECT_TRUE(sb_->tool_calls("/sbin/blockdev").empty());
}

TEST_F(LvmSandboxed, StripeCacheFile)
{
    // md2's file gets the new value. A missing file, as for md5, still counts as success.
    sb_->write("/sys/block/md2/md/stripe_cache_size", "256\n");
    sb_->write("/sys/block/md/md/stripe_cache_size", "256\n");
    in_sandbox([] {
        EXPECT_EQ(KIVORaidMdStripeCacheSizeSet("/dev/md2", 1024), 0);
        EXPECT_EQ(KIVORaidMdStripeCacheSizeSet("/dev/md5", 1024), 0); // RAID 1 etc.: no such file
        // "/dev/md/.." and "/dev/md/" fail with -1, and so does an overlong path. The file under
        // /sys/block/md keeps 256, so no path was built from either name.
        EXPECT_EQ(KIVORaidMdStripeCacheSizeSet("/dev/md/..", 1024), -1);
        EXPECT_EQ(KIVORaidMdStripeCacheSizeSet("/dev/md/", 1024), -1);
        std::string long_path = "/dev/md" + std::string(200, '2');
        EXPECT_EQ(KIVORaidMdStripeCacheSizeSet(long_path.c_str(), 1024), -1);
    });
    EXPECT_EQ(sb_->read("/sys/block/md2/md/stripe_cache_size"), "1024\n");
    EXPECT_EQ(sb_->read("/sys/block/md/md/stripe_cache_size"), "256\n");
    EXPECT_TRUE(logged_containing("Illegal path : '/dev/md/..', skip setting stripe size. ")) << all_messages();
}

TEST_F(LvmSandboxed, ReadaheadThenStripeCache)
{
    // The fake blockdev exits 0 on its first call and 2 on its second. md2 therefore passes, and
    // md3 fails at read-ahead.
    sb_->fake_tool("/sbin/blockdev", storalis::test::tool_sequence({{"", "", 0}, {"", "", 2}}));
    sb_->write("/sys/block/md2/md/stripe_cache_size", "256\n");
    in_sandbox([] {
        EXPECT_EQ(LVMTuningPerformance("/dev/md2"), 0);
        EXPECT_EQ(LVMTuningPerformance("/dev/md3"), -1); // read-ahead fails
    });
    // Both calls set read-ahead to 16384 on the device given. Only md2's stripe cache becomes
    // 1024.
    EXPECT_EQ(sb_->tool_calls("/sbin/blockdev"), (Calls{{"--setra", "16384", "/dev/md2"}, {"--setra", "16384", "/dev/md3"}}));
    EXPECT_EQ(sb_->read("/sys/block/md2/md/stripe_cache_size"), "1024\n");
    EXPECT_TRUE(logged_containing("Failed to set '/dev/md3''s readahead to 16384d ")) << all_messages();
}

// Each array gets a simulated state line, a /dev node and a member in sync. As in StripeWidth,
// level 5 with four disks and 64 KiB gives 192, level 6 gives 512 and level 0 gives 128. Level 1
// gives 0 without a chunk_size file, while level 5 without one gives -1.
TEST_F(LvmSandboxed, StripeSizeOfArrays)
{
    std::string state;
    struct Array {
        const char *name;
        int level, disks, chunk;
        bool chunk_file;
        int expected;
    } arrays[] = {
        {"md2", 5, 4, 65536, true, 192}, {"md3", 6, 6, 131072, true, 512}, {"md4", 0, 2, 65536, true, 128},
        {"md5", 1, 2, 65536, false, 0},  // RAID 1: chunk_size is not read
        {"md6", 5, 4, 65536, false, -1}, // no chunk_size file
    };
    for (const Array &a : arrays) {
        state += std::string("md /dev/") + a.name + " level=" + std::to_string(a.level) +
                 " size=1073741824 raid-disks=" + std::to_string(a.disks) + " chunk=" + std::to_string(a.chunk) + "\n";
        sb_->write(std::string("/dev/") + a.name, "");
        sb_->write(std::string("/sys/block/") + a.name + "/md/dev-sda1/state", "in_sync\n");
        if (a.chunk_file)
            sb_->write(std::string("/sys/block/") + a.name + "/md/chunk_size", std::to_string(a.chunk) + "\n");
    }
    // An empty chunk_size makes md7 fail with -1 and log the file it could not read. md9 is not in
    // the state file at all.
    sb_->write("/sys/block/md7/md/chunk_size", "");
    state += "md /dev/md7 level=5 size=1073741824 raid-disks=3\n";
    sb_->write("/dev/md7", "");
    sb_->write(std::string(storalis::test::kSimStatePath), state);
    in_sandbox([&] {
        for (const Array &a : arrays)
            EXPECT_EQ(KIVORaidMdStripeSizeGet((std::string("/dev/") + a.name).c_str()), a.expected) << a.name;
        EXPECT_EQ(KIVORaidMdStripeSizeGet("/dev/md7"), -1); // empty chunk_size
        EXPECT_EQ(KIVORaidMdStripeSizeGet("/dev/md9"), -1); // no such array
        // A missing array sets ERR_BAD_PARAMETER, the same error as a null path.
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVORaidMdStripeSizeGet(nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
    EXPECT_TRUE(logged_containing("failed to get value from '/sys/block/md7/md/chunk_size'")) << all_messages();
}

TEST_F(LvmSandboxed, PathsThatWouldMisleadTheTools)
{
    in_sandbox([] {
        // Arguments that read as options ("-ff", "--all", "-n"), a VG name without /dev, a path
        // with "..", a null list and "-a" all return -1.
        EXPECT_EQ(LVMPvCreate("-ff"), -1);
        EXPECT_EQ(LVMPvRemove("--all"), -1);
        EXPECT_EQ(LVMLvCreate("/dev/vg1", "-n"), -1);
        EXPECT_EQ(LVMLvRemove("vg1", "lv"), -1);
        SLIBSTRLIST *list = PslSLIBSzListAlloc(512);
        EXPECT_EQ(LVMVgRemove("/dev/vg1/../../etc", &list), -1);
        EXPECT_EQ(LVMVgRemove("/dev/vg1", nullptr), -1);
        SLIBSzListFree(list);
        LVMRemoveDev("/dev/md2");
        LVMPvSb *sb = nullptr;
        EXPECT_EQ(LVMPvSbGet("-a", &sb), -1);
    });
    // None of these tools may have been called by any of the calls above, LVMRemoveDev on /dev/md2
    // included.
    for (const char *tool : {"/sbin/pvcreate", "/sbin/pvremove", "/sbin/lvcreate", "/sbin/lvremove", "/sbin/vgremove",
                             "/sbin/dmsetup", "/sbin/pvs"})
        EXPECT_TRUE(sb_->tool_calls(tool).empty()) << tool;
}

} // namespace
} // namespace vgsmith_unit
