// The store as a cache of smb.conf: opened, checked against the file, and rebuilt when it is
// missing, damaged, planted or older than the file.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sdk/strlist.h>

#include "share_fixture.h"

namespace {

using namespace share_test;

// Only a global section, so a store built from it holds no #printers key until a test adds a
// [printers] section.
constexpr const char *kConf = "[global]\nworkgroup = WORK\n";
constexpr const char *kPrintersKey = "#printers";

bool holds_printers(KIVOSHAREDB *db)
{
    void *buf = nullptr;
    int len = 0;
    // The length 10 covers the nine characters of #printers and its NUL; buf is freed either way.
    const int rc = KIVOBDbGet(db->pShareDB, kPrintersKey, 10, &buf, &len);
    std::free(buf);
    return rc == 0;
}

void set_mtime(const char *path, time_t when)
{
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path, times), 0);
}

// A current store at the real path holding the shares given.
void make_store(const std::vector<std::string> &names)
{
    // Clearing the store, its temporary path and the link target makes the open below build from
    // smb.conf, which is why it must return 1.
    for (const char *path : {KIVO_SHARE_DB_PATH, KIVO_SHARE_DB_TMP_PATH, "/tmp/target"})
        unlink(path);
    write_file(KIVO_SMB_CONF_PATH, kConf);
    Db db;
    ASSERT_EQ(KIVOShareDBOpenFile(&db.h, KIVO_SHARE_DB_PATH), 1);
    for (const auto &name : names)
        ASSERT_EQ(set(db.h, {.name = name}), 0) << name;
    // The dump rewrites smb.conf from the store, and the store closes when db leaves scope.
    ASSERT_EQ(KIVOShareDBDump(db.h), 0);
}

TEST_F(ShareTest, EnumerationByKind)
{
    in_sandbox([] {
        // usbBackup would share usbbackup's key; its kind is in the name tests.
        make_store({"usbshare1", "USBShare12", "usbbackup", "usbshare1a", "satashare", "satabackup", "public"});
        struct Case {
            int mask;
            std::vector<std::string> names;
        };
        // Lists come in store order, which puts usbbackup, usbshare1 and USBShare12 in order
        // without regard to case; KIVOShareEnum returns the count and fills the caller's list.
        const std::vector<Case> cases = {
            {KIVO_SHARE_KIND_USB, {"usbbackup", "usbshare1", "USBShare12"}},
            {KIVO_SHARE_KIND_SATA, {"satabackup", "satashare"}},
            {KIVO_SHARE_KIND_OTHER, {"public", "usbshare1a"}},
            {KIVO_SHARE_KIND_USB | KIVO_SHARE_KIND_SATA,
             {"satabackup", "satashare", "usbbackup", "usbshare1", "USBShare12"}},
        };
        for (const auto &c : cases) {
            SLIBSTRLIST *list = PslSLIBSzListAlloc(0);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(KIVOShareEnum(&list, c.mask), static_cast<int>(c.names.size())) << c.mask;
            std::vector<std::string> got;
            for (uint32_t i = 0; i < list->count; ++i)
                got.emplace_back(SLIBSzListGet(list, static_cast<int>(i)));
            EXPECT_EQ(got, c.names) << c.mask;
            SLIBSzListFree(list);
        }
        SLIBSTRLIST *list = PslSLIBSzListAlloc(0);
        // Mask 8 is refused here as in the name tests.
        EXPECT_EQ(KIVOShareEnum(&list, 8), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        SLIBSzListFree(list);
    });
}

TEST_F(ShareTest, SmbConfEditedBehindTheLibrarysBackIsPickedUp)
{
    in_sandbox([] {
        make_store({"public"});
        write_file(KIVO_SMB_CONF_PATH, std::string(kConf) + "[printers]\nload printers = no\n");
        // The file is dated far in the past, yet the open still rebuilds from it, leaving nothing
        // for CheckAndRebuild, which returns 0.
        set_mtime(KIVO_SMB_CONF_PATH, 1000000000);
        Db db;
        db.h = KIVOShareDBOpen();
        ASSERT_NE(db.h, nullptr);
        EXPECT_TRUE(holds_printers(db.h));
        EXPECT_EQ(KIVOShareDBCheckAndRebuild(&db.h), 0);
    });
}

TEST_F(ShareTest, OldHandleSeesItsStoreReplaced)
{
    in_sandbox([] {
        make_store({"public"});
        Db old;
        // Opening a current store returns 0, no rebuild.
        ASSERT_EQ(KIVOShareDBOpenFile(&old.h, KIVO_SHARE_DB_PATH), 0);
        write_file(KIVO_SMB_CONF_PATH, std::string(kConf) + "[printers]\n");
        set_mtime(KIVO_SMB_CONF_PATH, 1000000000);
        Db fresh;
        // This open rebuilds the store from the edited file; the older handle keeps seeing the old
        // contents until CheckAndRebuild reopens it and returns 1.
        fresh.h = KIVOShareDBOpen();
        ASSERT_NE(fresh.h, nullptr);
        ASSERT_TRUE(holds_printers(fresh.h));
        EXPECT_FALSE(holds_printers(old.h));
        EXPECT_EQ(KIVOShareDBCheckAndRebuild(&old.h), 1);
        EXPECT_TRUE(holds_printers(old.h));
    });
}

TEST_F(ShareTest, MissingDamagedOrPlantedStoreIsRebuilt)
{
    struct Case {
        const char *what;
        std::function<void()> spoil;
    };
    // Each case spoils the store make_store left in its own way; the planted case also puts a
    // symbolic link at the temporary path.
    const std::vector<Case> cases = {
        {"missing", [] { unlink(KIVO_SHARE_DB_PATH); }},
        {"damaged", [] { write_file(KIVO_SHARE_DB_PATH, std::string(20000, 'x')); }},
        {"too small", [] { ASSERT_EQ(truncate(KIVO_SHARE_DB_PATH, 100), 0); }},
        {"symbolic link",
         [] {
             write_file("/tmp/target", "keep");
             unlink(KIVO_SHARE_DB_PATH);
             ASSERT_EQ(symlink("/tmp/target", KIVO_SHARE_DB_PATH), 0);
         }},
        {"someone else's", [] { ASSERT_EQ(chown(KIVO_SHARE_DB_PATH, 1000, 1000), 0); }},
        {"planted temporary store",
         [] {
             ASSERT_EQ(truncate(KIVO_SHARE_DB_PATH, 100), 0);
             write_file("/tmp/target", "keep");
             ASSERT_EQ(symlink("/tmp/target", KIVO_SHARE_DB_TMP_PATH), 0);
         }},
    };
    for (const auto &c : cases) {
        in_sandbox([&] {
            make_store({"public"});
            write_file(KIVO_SMB_CONF_PATH, std::string(kConf) + "[printers]\n");
            c.spoil();
            Db db;
            // Whatever was spoiled, the open must rebuild from smb.conf: a root-owned regular file
            // of mode 0644 at the store path, no temporary file left, and the link target not
            // written through.
            db.h = KIVOShareDBOpen();
            ASSERT_NE(db.h, nullptr) << c.what;
            EXPECT_TRUE(holds_printers(db.h)) << c.what;
            struct stat st {};
            // lstat, so a link left at the path is seen as a link, not as its target.
            ASSERT_EQ(lstat(KIVO_SHARE_DB_PATH, &st), 0) << c.what;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
            EXPECT_EQ(st.st_uid, 0u) << c.what;
            EXPECT_EQ(st.st_mode & 07777, 0644u) << c.what;
            EXPECT_FALSE(exists(KIVO_SHARE_DB_TMP_PATH)) << c.what;
            if (exists("/tmp/target")) {
                EXPECT_EQ(read_file("/tmp/target"), "keep") << c.what;
            }
        });
    }
}

TEST_F(ShareTest, StoreThatCouldNotBeBuiltIsNotKept)
{
    in_sandbox([] {
        // Without smb.conf there is nothing to build from: both opens fail and no store or
        // temporary file remains.
        unlink(KIVO_SMB_CONF_PATH);
        Db db;
        EXPECT_EQ(KIVOShareDBOpenFile(&db.h, KIVO_SHARE_DB_PATH), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
        EXPECT_FALSE(exists(KIVO_SHARE_DB_PATH));
        EXPECT_EQ(KIVOShareDBOpen(), nullptr);
        EXPECT_FALSE(exists(KIVO_SHARE_DB_PATH));
        EXPECT_FALSE(exists(KIVO_SHARE_DB_TMP_PATH));
    });
}

} // namespace
