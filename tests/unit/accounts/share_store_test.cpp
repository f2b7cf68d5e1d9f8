// The share store: set, rename, delete, the cursor, and the rewrite of smb.conf from it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "share_fixture.h"

namespace {

using namespace share_test;

// The store file; opening it is expected to return 1.
constexpr const char *kStore = "/tmp/share.test";
// A global section with a comment line, padded spaces, a blank line and a tab. The dump test shows
// it rewritten with the comment dropped and each line trimmed, while the blank line is kept.
constexpr const char *kGlobalOnly = "; heading\n[global]\n  workgroup = WORK  \n\n\tsecurity = user\n";

// A store built from an smb.conf holding only the global section.
void open_store(Db &db)
{
    // smb.conf is written first because opening builds the store from it; on failure the error
    // code is printed in hex.
    write_file(KIVO_SMB_CONF_PATH, kGlobalOnly);
    ASSERT_EQ(KIVOShareDBOpenFile(&db.h, kStore), 1) << std::hex << SLIBErrorGet();
}

// Share names are unique regardless of case, so PUBLIC is refused while Public exists.
// stored_names sorts without regard to case: music comes before Public, though P sorts before m in
// ASCII.
TEST_F(ShareTest, SetRenameAndDeleteKeepOneShareANameInAnyCase)
{
    in_sandbox([] {
        Db db;
        open_store(db);
        ASSERT_EQ(set(db.h, {.name = "Public"}), 0);
        EXPECT_EQ(set(db.h, {.name = "PUBLIC"}), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_SHARE_EXISTS);
        ASSERT_EQ(set(db.h, {.name = "music"}), 0);
        EXPECT_EQ(stored_names(db.h), (std::vector<std::string>{"music", "Public"}));

        // A rename onto another share is refused and both stay.
        EXPECT_EQ(set(db.h, {.name = "Music"}, "public"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_SHARE_EXISTS);
        // A refused change leaves the old share in place.
        EXPECT_EQ(set(db.h, {.name = "Public", .path = "relative"}, "Public"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_INVALID_PATH);
        EXPECT_EQ(stored_names(db.h), (std::vector<std::string>{"music", "Public"}));

        // A rename to another spelling of the same name is allowed, and the new spelling is
        // stored.
        ASSERT_EQ(set(db.h, {.name = "public", .comment = "lower"}, "Public"), 0);
        // The old name is matched in any case.
        ASSERT_EQ(set(db.h, {.name = "Songs"}, "MUSIC"), 0);
        EXPECT_EQ(stored_names(db.h), (std::vector<std::string>{"public", "Songs"}));
        // The length 6 counts the NUL of SONGS. A miss returns 0 and sets ERR_SHARE_MISSING.
        EXPECT_EQ(KIVOShareDBCheckExists(db.h, "SONGS", 6), 1);
        EXPECT_EQ(KIVOShareDBCheckExists(db.h, "MUSIC", 6), 0);
        EXPECT_EQ(SLIBErrorGet(), ERR_SHARE_MISSING);

        // Delete also matches in any case; a second delete of the same share returns -1.
        EXPECT_EQ(KIVOShareDBDelete(db.h, "songs"), 0);
        EXPECT_EQ(KIVOShareDBDelete(db.h, "songs"), -1);
        EXPECT_EQ(stored_names(db.h), (std::vector<std::string>{"public"}));
    });
}

TEST_F(ShareTest, DumpWritesReservedSectionsAsReadThenEveryShare)
{
    in_sandbox([] {
        Db db;
        open_store(db);
        // Owner 1000:100 and mode 0640 are set so the checks after the dump show that the
        // rewritten file keeps both.
        ASSERT_EQ(chown(KIVO_SMB_CONF_PATH, 1000, 100), 0);
        ASSERT_EQ(chmod(KIVO_SMB_CONF_PATH, 0640), 0);
        ASSERT_EQ(set(db.h, {.name = "Public", .comment = "all \"of\" us", .ro = "alice", .rw = "bob"}), 0);
        ASSERT_EQ(set(db.h, {.name = "usbshare1", .deny = "eve", .ro = "bob", .rw = "bob,@admins,bob",
                             .fType = KIVO_SHARE_NO_GUEST, .browseable = 0, .ftp = 5}),
                  0);
        ASSERT_EQ(set(db.h, {.name = "backup", .fType = KIVO_SHARE_GUEST_WRITE, .ftp = 2}), 0);
        ASSERT_EQ(KIVOShareDBDump(db.h), 0) << std::hex << SLIBErrorGet();

        // Reserved sections come first, as read, then one section per share in case-insensitive
        // name order: backup, Public, usbshare1.
        const std::string expected =
            std::string("[global]\nworkgroup = WORK\n\nsecurity = user\n") +
            section("backup", "nobody,nobody", "nobody,nobody", "", "/volume1/backup", "yes", "yes", "nobody,nobody",
                    "nobody,nobody", "yes", "no,yes,no") +
            section("Public", "nobody,nobody", "nobody,alice,bob,nobody", "all \"of\" us", "/volume1/Public", "yes",
                    "yes", "nobody,alice,nobody", "nobody,bob,nobody", "no") +
            section("usbshare1", "nobody,eve,nobody", "nobody,@admins,bob,nobody", "", "/volume1/usbshare1", "no",
                    "no", "nobody,bob,nobody", "nobody,bob,@admins,bob,nobody", "no", "yes,no,yes");
        EXPECT_EQ(read_file(KIVO_SMB_CONF_PATH), expected);
        struct stat st {};
        ASSERT_EQ(stat(KIVO_SMB_CONF_PATH, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_uid, 1000u);
        EXPECT_EQ(st.st_gid, 100u);
        // The temporary file used for the rewrite is gone afterwards.
        EXPECT_FALSE(exists(KIVO_SMB_CONF_TMP_PATH));
        // The store is as current as the file just written.
        EXPECT_EQ(KIVOBDbIsNeedToRebuild(db.h->pShareDB, static_cast<int>(st.st_mtime)), 0);
    });
}

TEST_F(ShareTest, FailedDumpLeavesSmbConfWhole)
{
    in_sandbox([] {
        // Two failures, each of which must leave smb.conf byte for byte as before and no temporary
        // file behind.
        Db db;
        open_store(db);
        ASSERT_EQ(set(db.h, {.name = "Public"}), 0);
        // A record damaged in the store stops the rewrite.
        const char key[] = "ZZZ";
        // sizeof counts the key's NUL, so 4 key bytes are stored. The junk value is no packed
        // share, so reading it back fails the dump.
        const char junk[] = "not a share record, long enough to be mistaken for one ....";
        ASSERT_EQ(KIVOBDbSet(db.h->pShareDB, key, sizeof(key), junk, sizeof(junk)), 0);
        EXPECT_EQ(KIVOShareDBDump(db.h), -1);
        EXPECT_EQ(read_file(KIVO_SMB_CONF_PATH), kGlobalOnly);
        EXPECT_FALSE(exists(KIVO_SMB_CONF_TMP_PATH));

        // So does a temporary file that cannot be made.
        ASSERT_EQ(KIVOBDbDelete(db.h->pShareDB, key, sizeof(key)), 0);
        // A directory at the temporary path makes creating the file there fail with
        // ERR_OPEN_FAILED.
        ASSERT_EQ(mkdir(KIVO_SMB_CONF_TMP_PATH, 0755), 0);
        EXPECT_EQ(KIVOShareDBDump(db.h), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
        EXPECT_EQ(read_file(KIVO_SMB_CONF_PATH), kGlobalOnly);
    });
}

TEST_F(ShareTest, ReservedLinesNeverStartASection)
{
    in_sandbox([] {
        // [x = y starts with a bracket but is no section header, and the dump drops it. The hosts
        // allow line ends in a backslash, which continues it onto the next line. The dump puts a
        // blank line after it, so the continuation takes the blank line and [printers] stays a
        // section.
        write_file(KIVO_SMB_CONF_PATH, "[global]\n[x = y\nhosts allow = a \\\n[printers]\nload printers = no\n");
        Db db;
        ASSERT_EQ(KIVOShareDBOpenFile(&db.h, kStore), 1);
        ASSERT_EQ(KIVOShareDBDump(db.h), 0);
        EXPECT_EQ(read_file(KIVO_SMB_CONF_PATH),
                  "[global]\nhosts allow = a \\\n\n[printers]\nload printers = no\n");
    });
}

TEST_F(ShareTest, WalkCallbacksAndSectionTypes)
{
    in_sandbox([] {
        Db db;
        open_store(db);
        // There are two shares, a and usbshare2.
        ASSERT_EQ(set(db.h, {.name = "a"}), 0);
        ASSERT_EQ(set(db.h, {.name = "usbshare2"}), 0);
        struct Calls {
            int starts = 0;
            int ends = 0;
            int start_result = 0;
        };
        // Static because the callbacks are captureless lambdas converted to plain function
        // pointers; they can reach static storage but cannot capture.
        static Calls calls;
        // The comma operator counts the call, then returns the result chosen for this row.
        auto start = [](void *) { return ++calls.starts, calls.start_result; };
        auto end = [](void *) { return ++calls.ends, 0; };
        auto all = [](const KIVOSHARE *, int) { return 0; };
        struct Case {
            KIVOSHAREENUMCB callbacks;
            int start_result;
            int count;
            int starts;
            int ends;
        };
        // With all three callbacks the walk covers both shares and calls start and end once each.
        // The type filter alone, with KIND_OTHER, counts one of the two. If start returns 1, the
        // walk stops with -1 before end. A missing start or end, or no callbacks at all, gives -1
        // without calling either, so the callbacks are checked before the walk begins.
        const std::vector<Case> cases = {
            {{start, all, end}, 0, 2, 1, 1},
            {{nullptr, KIVOShareDBEnumTypeMatched, nullptr}, 0, 1, 0, 0},
            {{start, all, end}, 1, -1, 1, 0},
            {{start, all, nullptr}, 0, -1, 0, 0},
            {{nullptr, all, end}, 0, -1, 0, 0},
            {{nullptr, nullptr, nullptr}, 0, -1, 0, 0},
        };
        for (size_t i = 0; i < cases.size(); ++i) {
            // Resets the counters and sets what start returns for this row.
            calls = {0, 0, cases[i].start_result};
            SLIBSTRLIST *list = PslSLIBSzListAlloc(0);
            EXPECT_EQ(KIVOShareDBEnumInternal(db.h, &list, &cases[i].callbacks, nullptr, KIVO_SHARE_KIND_OTHER),
                      cases[i].count)
                << i;
            EXPECT_EQ(calls.starts, cases[i].starts) << i;
            EXPECT_EQ(calls.ends, cases[i].ends) << i;
            SLIBSzListFree(list);
        }

        SLIBSTRLIST *lines = PslSLIBSzListAlloc(0);
        // Both calls return -1; the error code is checked for the second, where section x is given
        // type 2.
        EXPECT_EQ(ShareDBSetOne(db.h, lines, nullptr, "global", 1), -1);
        EXPECT_EQ(ShareDBSetOne(db.h, lines, nullptr, "x", 2), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_SHARE_SECTION_TYPE);
        SLIBSzListFree(lines);
    });
}

} // namespace
