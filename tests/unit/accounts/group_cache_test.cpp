// The stores as a cache of the text files: built, rebuilt when a file changed or a store is
// damaged or planted, and what happens when a file is missing or the disk is full.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "group_fixture.h"

namespace {

using namespace group_test;

TEST_F(GroupTest, BuildReadsGidZeroAndStopsAtAGidThatIsNoNumber)
{
    in_sandbox([] { EXPECT_EQ(got("root"), "root:0:"); });
    // Removing the name store makes the next look-up build the stores again, this time from a file
    // whose second gid is not a number.
    sb().remove(kNameStore);
    sb().write(kGroup, "root:x:0:\nbad:x:abc:\n");
    in_sandbox([] {
        EXPECT_EQ(got("root"), "error 0x0900");
        KIVOGROUPDB *db = nullptr;
        // Building a store under another path reads the same group file, so it fails the same way
        // and sets ERR_MALFORMED.
        EXPECT_EQ(KIVOGroupDBOpenFile(&db, "/tmp/probe"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_MALFORMED);
    });
    // Nothing half-built is left to be taken for a cache.
    EXPECT_FALSE(sb().exists("/tmp/probe.name.0959"));
    // The store removed above is not recreated by the failed build.
    EXPECT_FALSE(sb().exists(kNameStore));
}

TEST_F(GroupTest, FileEditedBehindTheLibrarysBackIsReadAgain)
{
    in_sandbox([] { EXPECT_EQ(got("staff"), "staff:65536:Alice,bob"); });
    sb().write(kGroup, "staff:x:65536:bob\nwheel:x:65550:Alice\n");
    // The edited file gets a modification time of 1000000000 seconds after the epoch, long before
    // the stores were built, so the change is caught even though the file is not newer than the
    // stores.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, sb().host_path(kGroup).c_str(), times, 0), 0);
    in_sandbox([] {
        EXPECT_EQ(got("staff"), "staff:65536:bob");
        EXPECT_EQ(got("wheel"), "wheel:65550:Alice");
        // sales was dropped from the edited file, so it is gone once the stores are rebuilt.
        EXPECT_EQ(got("sales"), "error 0x1800");
    });
}

TEST_F(GroupTest, DamagedOrPlantedStoresAreReplaced)
{
    // The five damages are an oversized name store, a truncated id store, a missing description
    // store, a name store replaced by a symlink to /etc/planted, and an id store owned by uid
    // 1234.
    const std::vector<std::function<void(storalis::test::Sandbox &)>> damages = {
        [](storalis::test::Sandbox &s) { s.write(kNameStore, std::string(20000, 'x')); },
        [](storalis::test::Sandbox &s) { s.write(kIdStore, "short"); },
        [](storalis::test::Sandbox &s) { s.remove(kDescStore); },
        [](storalis::test::Sandbox &s) {
            s.remove(kNameStore);
            s.symlink("/etc/planted", kNameStore);
        },
        [](storalis::test::Sandbox &s) { ASSERT_EQ(chown(s.host_path(kIdStore).c_str(), 1234, 1234), 0); },
    };
    for (size_t i = 0; i < damages.size(); ++i) {
        // Each round starts with a look-up, so good stores exist before the next damage is
        // applied.
        in_sandbox([] { EXPECT_EQ(got("staff"), "staff:65536:Alice,bob"); });
        damages[i](sb());
        in_sandbox([] {
            EXPECT_EQ(got("staff"), "staff:65536:Alice,bob");
            EXPECT_EQ(got("sales"), "sales:65541:");
        });
        struct stat st {};
        // After the rebuild the name store is a regular file again and the id store is owned by
        // root. Nothing was written through the symlink, so /etc/planted was never created.
        ASSERT_EQ(lstat(sb().host_path(kNameStore).c_str(), &st), 0) << i;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << i;
        ASSERT_EQ(lstat(sb().host_path(kIdStore).c_str(), &st), 0) << i;
        EXPECT_EQ(st.st_uid, 0u) << i;
        EXPECT_FALSE(sb().exists("/etc/planted")) << i;
    }
}

TEST_F(GroupTest, StoresLeftByACrashedRebuildAreRemoved)
{
    // Process ids above the kernel's largest never run.
    const char *left[] = {"/tmp/.db.group.tmp.99999999.name.0959", "/tmp/.db.group.tmp.99999999.id.0959"};
    // Leftovers are recognised by the store suffix, not by the prefix alone: the file ending in
    // ".other" shares the prefix and must survive the rebuild.
    for (const char *path : left)
        sb().write(path, "half built");
    sb().write("/tmp/.db.group.tmp.99999999.other", "not a store");
    in_sandbox([] { EXPECT_EQ(KIVOGroupDBRebuild(), 0); });
    for (const char *path : left)
        EXPECT_FALSE(sb().exists(path)) << path;
    EXPECT_TRUE(sb().exists("/tmp/.db.group.tmp.99999999.other"));
    EXPECT_TRUE(sb().exists(kNameStore));
}

TEST_F(GroupTest, WithoutDescriptionFileNoStoresAreBuiltButExistingOnesServe)
{
    sb().remove(kGroupDesc);
    // Without the description file no stores are built, so the look-up fails.
    in_sandbox([] { EXPECT_EQ(got("staff"), "error 0x0900"); });
    sb().write(kGroupDesc, kDescText);
    in_sandbox([] { EXPECT_EQ(got("staff"), "staff:65536:Alice,bob"); });
    sb().remove(kGroupDesc);
    in_sandbox([] {
        // Once stores exist, look-ups and a change work without the description file, and the
        // change writes the file back from the description store, byte for byte.
        EXPECT_EQ(got("staff"), "staff:65536:Alice,bob");
        Group team{"team", -1, {}};
        ASSERT_EQ(KIVOGroupSet(nullptr, team.record()), 0);
    });
    EXPECT_EQ(sb().read(kGroupDesc), kDescText);
}

// /etc becomes a small tmpfs holding the files the databases read, then fills up.
void fill_etc()
{
    const char *files[] = {"/etc/group", "/etc/group_desc", "/etc/passwd", "/etc/shadow", "/etc/kivouser.conf",
                           "/etc/kivoinfo.conf"};
    // An existing mount point from an earlier test is accepted.
    ASSERT_EQ(mkdir("/run/etc.copy", 0755) == 0 || errno == EEXIST, true);
    ASSERT_EQ(mount("tmpfs", "/run/etc.copy", "tmpfs", 0, "size=64k"), 0);
    for (const char *file : files) {
        // Adding 5 skips "/etc/", so "/etc/group" is copied to "/run/etc.copy/group".
        const std::string copy = std::string("/run/etc.copy/") + (file + 5);
        std::filesystem::copy_file(file, copy);
        struct stat st {};
        ASSERT_EQ(stat(file, &st), 0);
        // The copies keep the access and modification times of the originals, so a check by time
        // sees them as unchanged.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    }
    // A bind mount puts the 64k tmpfs in place of /etc.
    ASSERT_EQ(mount("/run/etc.copy", "/etc", nullptr, MS_BIND, nullptr), 0);
    std::ofstream filler("/etc/filler");
    const std::string block(4096, 'f');
    // The filler grows in 4096-byte blocks until a write or flush fails, which leaves the tmpfs
    // full.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
}

TEST_F(GroupTest, FullDiskLeavesBothFilesWholeAndTheChangeUndone)
{
    in_sandbox([] {
        EXPECT_EQ(got("staff"), "staff:65536:Alice,bob");
        fill_etc();
        Group team{"team", -1, {"alice"}};
        // A full disk refuses the change with ERR_NO_SPACE.
        EXPECT_EQ(KIVOGroupSet(nullptr, team.record()), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_NO_SPACE);
        std::ifstream group("/etc/group");
        // Both files keep their old contents and no temporary file remains.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(group), {}), kGroupText);
        std::ifstream desc("/etc/group_desc");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(desc), {}), kDescText);
        EXPECT_FALSE(std::filesystem::exists("/etc/group_tmp"));
        EXPECT_FALSE(std::filesystem::exists("/etc/group_desc.tmp"));
        std::filesystem::remove("/etc/filler");
        // Even with space freed, team is not found, so the failed change was also undone in the
        // stores.
        EXPECT_EQ(got("team"), "error 0x1800");
    });
}

TEST_F(GroupTest, WrittenFilesPassGrpckAndGetent)
{
    in_sandbox([] {
        Group team{"team", -1, {"alice", "bob"}};
        ASSERT_EQ(KIVOGroupSet(nullptr, team.record()), 0);
    });
    // grpck takes the index line for a broken entry, so it checks the groups without it.
    std::string groups = sb().read(kGroup);
    // Adding team moved the index line to its gid, 65542.
    ASSERT_EQ(groups.rfind("#$_@GID__INDEX@_$65542$\n", 0), 0u);
    // The copy starts after the first newline, which drops the index line.
    sb().write("/tmp/group.check", groups.substr(groups.find('\n') + 1));
    const auto grpck = sb().run({"/usr/sbin/grpck", "-r", "/tmp/group.check"});
    EXPECT_EQ(grpck.status, 0) << grpck;
    const auto getent = sb().run({"/usr/bin/getent", "group", "team"});
    EXPECT_EQ(getent.status, 0) << getent;
    // The member given as "alice" is written with the spelling "Alice".
    EXPECT_EQ(getent.out, "team:x:65542:Alice,bob\n");
}

} // namespace
