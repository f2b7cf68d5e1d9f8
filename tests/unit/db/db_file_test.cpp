// Store files that are missing, damaged or not ours, and the mode a store gets.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "db_fixture.h"

namespace {

using namespace db_test;

// Keeps the permission, setuid, setgid and sticky bits. A failed stat gives 0.
mode_t mode_of(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0 ? (st.st_mode & 07777) : 0;
}

void write_bytes(const char *path, const std::string &bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete when the next line runs.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file up to end of file. A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// A store of many records, large enough to span several pages.
void build_store(const char *path)
{
    // The Store closes the handle when the helper returns, so every record is on disk before the
    // file is read. The ASSERTs here end only this helper, not the calling test.
    Store s(create(path));
    ASSERT_NE(s.h, nullptr);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(put(s.h, "user" + std::to_string(i), std::string(40, 'v')), 0);
}

TEST_F(StoreTest, MissingStoreIsCreatedOnlyWhenAsked)
{
    in_sandbox([] {
        // Without O_CREAT, a missing store is not made.
        EXPECT_EQ(KIVOBDbOpen(store_path, O_RDWR, 0), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_FILE_NOT_FOUND);
        // With umask 0, the checked modes are what the open asked for: 0644 by default, 0600 when
        // given.
        umask(0);
        { Store s(create()); ASSERT_NE(s.h, nullptr); }
        EXPECT_EQ(mode_of(store_path), 0644u);
        { Store s(KIVOBDbOpenMode("/tmp/secret.db", O_RDWR | O_CREAT, 0, 0600)); ASSERT_NE(s.h, nullptr); }
        EXPECT_EQ(mode_of("/tmp/secret.db"), 0600u);
        // A store left writable by everyone is brought back to its mode.
        ASSERT_EQ(chmod(store_path, 0666), 0);
        { Store s(KIVOBDbOpen(store_path, O_RDWR, 0)); ASSERT_NE(s.h, nullptr); }
        EXPECT_EQ(mode_of(store_path), 0644u);
        // No store is writable by others.
        EXPECT_EQ(KIVOBDbOpenMode(store_path, O_RDWR, 0, 0666), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
}

TEST_F(StoreTest, DamagedStoreFailsWithACodeAndALogLine)
{
    in_sandbox([] {
        build_store("/tmp/good.db");
        const std::string good = read_bytes("/tmp/good.db");
        // Over 16384 bytes, so the 8192-byte copy at 183 keeps less than half the store.
        ASSERT_GT(good.size(), 16384u);
        std::string garbage(8192, '\0');
        for (size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        write_bytes("/tmp/garbage.db", garbage);
        write_bytes("/tmp/empty.db", "");
        write_bytes("/tmp/header.db", good.substr(0, 100));
        write_bytes("/tmp/truncated.db", good.substr(0, 8192));
        ASSERT_EQ(mkdir("/tmp/dir.db", 0755), 0);

        const struct {
            const char *path;
            int code;
        } unopenable[] = {{"/tmp/garbage.db", ERR_STORE_UNUSABLE},
                          {"/tmp/empty.db", ERR_STORE_UNUSABLE},
                          {"/tmp/header.db", ERR_STORE_UNUSABLE},
                          {"/tmp/dir.db", ERR_OPEN_FAILED}};
        for (const auto &c : unopenable) {
            EXPECT_EQ(KIVOBDbOpen(c.path, O_RDWR, 0), nullptr) << c.path;
            EXPECT_EQ(SLIBErrorGet(), c.code) << c.path;
        }
        // The header survived, the records did not: reads fail.
        Store s(KIVOBDbOpen("/tmp/truncated.db", O_RDWR, 0));
        ASSERT_NE(s.h, nullptr);
        // A key written late by build_store. Its read fails with ERR_STORE_READ, not
        // ERR_NOT_FOUND.
        EXPECT_EQ(get(s.h, "user1500"), "<absent>");
        EXPECT_EQ(SLIBErrorGet(), ERR_STORE_READ);
        EXPECT_TRUE(walk(s.h, KIVO_BDB_CURSOR_FIRST, KIVO_BDB_CURSOR_NEXT, 1).empty());
        EXPECT_EQ(SLIBErrorGet(), ERR_STORE_READ);
    });
    // The log lines are checked after the sandbox ends. Each failure path names its source file.
    EXPECT_TRUE(logged_around("bdb_open_mode.cpp:", ", dbopen failed.")) << all_messages();
    EXPECT_TRUE(logged_around("bdb_get.cpp:", ", db->get failed.")) << all_messages();
    EXPECT_TRUE(logged_around("bdb_cursor_get.cpp:", ", db->seq failed.")) << all_messages();
}

TEST_F(StoreTest, LinkedOrForeignStoreIsRefused)
{
    in_sandbox([] {
        build_store("/tmp/target.db");
        const std::string before = read_bytes("/tmp/target.db");
        ASSERT_EQ(symlink("/tmp/target.db", "/tmp/link.db"), 0);
        ASSERT_EQ(symlink("/tmp/nowhere.db", "/tmp/dangling.db"), 0);
        for (const int flags : {O_RDWR, O_RDWR | O_CREAT}) {
            EXPECT_EQ(KIVOBDbOpen("/tmp/link.db", flags, 0), nullptr);
            EXPECT_EQ(SLIBErrorGet(), ERR_PERMISSION_DENIED);
            EXPECT_EQ(KIVOBDbOpen("/tmp/dangling.db", flags, 0), nullptr);
            EXPECT_EQ(SLIBErrorGet(), ERR_PERMISSION_DENIED);
        }
        // The refused opens left the link's target byte for byte as it was.
        EXPECT_EQ(read_bytes("/tmp/target.db"), before);
        EXPECT_NE(access("/tmp/nowhere.db", F_OK), 0);

        // A store owned by another uid is refused with the same code as a link.
        ASSERT_EQ(chown("/tmp/target.db", geteuid() + 1, getegid()), 0);
        EXPECT_EQ(KIVOBDbOpen("/tmp/target.db", O_RDWR, 0), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_PERMISSION_DENIED);
    });
    EXPECT_TRUE(logged_around("bdb_open_mode.cpp:", "is a symbolic link or not owned by us, refused."))
        << all_messages();
}

} // namespace
