// Records put, read, deleted and walked in real Berkeley DB files.
#include <gmock/gmock.h>

#include "db_fixture.h"

namespace {

using namespace db_test;
using Records = std::vector<std::pair<std::string, std::string>>;

// Keys here are built with their NUL, six bytes for "alice".
TEST_F(StoreTest, RecordsArePutReadReplacedAndDeleted)
{
    in_sandbox([] {
        Store s(create());
        ASSERT_NE(s.h, nullptr);
        ASSERT_EQ(put(s.h, std::string("alice", 6), "1000"), 0);
        ASSERT_EQ(put(s.h, std::string("bob", 4), "1001"), 0);
        EXPECT_EQ(get(s.h, std::string("alice", 6)), "1000");
        // A second put of the same key replaces the value in a store without duplicates.
        ASSERT_EQ(put(s.h, std::string("alice", 6), "2000"), 0);
        EXPECT_EQ(get(s.h, std::string("alice", 6)), "2000");
        // The NUL is part of the key.
        EXPECT_EQ(get(s.h, "alice"), "<absent>");
        EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);

        EXPECT_EQ(KIVOBDbDelete(s.h, "bob", 4), 0);
        EXPECT_EQ(get(s.h, std::string("bob", 4)), "<absent>");
        // A second delete of the same key fails with ERR_NOT_FOUND.
        EXPECT_EQ(KIVOBDbDelete(s.h, "bob", 4), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
    });
    // Records persist across handles.
    in_sandbox([] {
        // Opened without O_CREAT, so this succeeds only because the first sandbox left the file.
        Store s(KIVOBDbOpen(store_path, O_RDWR, 0));
        ASSERT_NE(s.h, nullptr);
        EXPECT_EQ(get(s.h, std::string("alice", 6)), "2000");
    });
}

// The same buf is passed to every get. The get grows it as needed and sets len to the record's
// length, and a single free at 372 releases it.
TEST_F(StoreTest, OneBufferServesReadsOfAnyLength)
{
    in_sandbox([] {
        Store s(create());
        ASSERT_EQ(put(s.h, "short", "abc"), 0);
        ASSERT_EQ(put(s.h, "long", std::string(5000, 'x')), 0);
        void *buf = nullptr;
        int len = 0;
        ASSERT_EQ(KIVOBDbGet(s.h, "short", 5, &buf, &len), 0);
        EXPECT_EQ(len, 3);
        // Grows the three-byte buffer to hold 5000 bytes.
        ASSERT_EQ(KIVOBDbGet(s.h, "long", 4, &buf, &len), 0);
        EXPECT_EQ(len, 5000);
        EXPECT_EQ(std::string(static_cast<char *>(buf), 5000), std::string(5000, 'x'));
        // After the large read, len goes back to 3. Only the first three bytes are meaningful.
        ASSERT_EQ(KIVOBDbGet(s.h, "short", 5, &buf, &len), 0);
        EXPECT_EQ(len, 3);
        EXPECT_EQ(std::string(static_cast<char *>(buf), 3), "abc");
        free(buf);
    });
}

TEST_F(StoreTest, CursorWalksBothWaysAndSkipsBookkeepingWhenTold)
{
    in_sandbox([] {
        Store s(create());
        // Put out of order. The walks below return them sorted by key.
        for (const char *k : {"b", "a", "c"})
            ASSERT_EQ(put(s.h, k, std::string("v") + k), 0);
        ASSERT_EQ(KIVOBDbConfSyncTimeSet(s.h, 7), 0);

        const Records forward{{"a", "va"}, {"b", "vb"}, {"c", "vc"}};
        const Records backward{{"c", "vc"}, {"b", "vb"}, {"a", "va"}};
        // With skip set to 1, the bookkeeping record is left out. The walk ends on
        // ERR_END_OF_DATA.
        EXPECT_EQ(walk(s.h, KIVO_BDB_CURSOR_FIRST, KIVO_BDB_CURSOR_NEXT, 1), forward);
        EXPECT_EQ(SLIBErrorGet(), ERR_END_OF_DATA);
        EXPECT_EQ(walk(s.h, KIVO_BDB_CURSOR_LAST, KIVO_BDB_CURSOR_PREV, 1), backward);
        // Unskipped and backward, the bookkeeping record comes last.
        EXPECT_EQ(walk(s.h, KIVO_BDB_CURSOR_LAST, KIVO_BDB_CURSOR_PREV, 0).back().first, "#KIVO@SYNC@TIME");
        // "#" sorts first: an unskipped walk starts with the bookkeeping record.
        const Records all = walk(s.h, KIVO_BDB_CURSOR_FIRST, KIVO_BDB_CURSOR_NEXT, 0);
        ASSERT_EQ(all.size(), 4u);
        // The sync time is stored as four little-endian bytes.
        EXPECT_EQ(all[0], (std::pair<std::string, std::string>{"#KIVO@SYNC@TIME", le32(7)}));
    });
}

TEST_F(StoreTest, CursorAtAKeyReadsFromThere)
{
    in_sandbox([] {
        Store s(create());
        for (const char *k : {"#a", "#b", "m", "n"})
            ASSERT_EQ(put(s.h, k, "v"), 0);
        // key is both input and output: it holds the key to seek and receives the key found. It is
        // heap memory so the call can grow it, and it is freed at 416.
        void *key = strdup("m");
        int key_len = 1;
        void *value = nullptr;
        int value_len = 0;
        ASSERT_EQ(KIVOBDbCursorSetType(s.h, KIVO_BDB_CURSOR_AT), 0);
        ASSERT_EQ(KIVOBDbCursorGet(s.h, 1, &key, &key_len, &value, &value_len), 0);
        EXPECT_EQ(std::string(static_cast<char *>(key), static_cast<size_t>(key_len)), "m");
        // At a bookkeeping key with skipping on, the read moves on instead of reading it again.
        memcpy(key, "#a", 2);
        key_len = 2;
        ASSERT_EQ(KIVOBDbCursorSetType(s.h, KIVO_BDB_CURSOR_AT), 0);
        // From "#a" the read skips both "#a" and "#b" and lands on "m".
        ASSERT_EQ(KIVOBDbCursorGet(s.h, 1, &key, &key_len, &value, &value_len), 0);
        EXPECT_EQ(std::string(static_cast<char *>(key), static_cast<size_t>(key_len)), "m");
        free(key);
        free(value);
    });
}

TEST_F(StoreTest, DuplicateStoreKeepsEveryRecordButOneOfEachBookkeepingKey)
{
    in_sandbox([] {
        Store dup(create("/tmp/dup.db", 1));
        ASSERT_NE(dup.h, nullptr);
        ASSERT_EQ(put(dup.h, "1000", "alice"), 0);
        ASSERT_EQ(put(dup.h, "1000", "bob"), 0);
        // Each bookkeeping key is written twice. Only the round-1 values must remain, even in a
        // duplicates store.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(KIVOBDbConfSyncTimeSet(dup.h, 10 + round), 0);
            ASSERT_EQ(KIVOBDbDeprecatedSet(dup.h, round), 0);
            ASSERT_EQ(KIVOBDbDomainExpireTimeSet(dup.h), 0);
            ASSERT_EQ(put(dup.h, "#CURRENT_UID", le32(1000 + round)), 0);
        }
        Records records = walk(dup.h, KIVO_BDB_CURSOR_FIRST, KIVO_BDB_CURSOR_NEXT, 0);
        // Four bookkeeping records plus both "1000" records.
        ASSERT_EQ(records.size(), 6u);
        // The bookkeeping keys with their exact bytes and lengths.
        EXPECT_EQ(records[0], (std::pair<std::string, std::string>{"#CURRENT_UID", le32(1001)}));
        // Only this key carries its NUL, 17 bytes. "#KIVO@EXPIRE@TIME" compares as 17 characters
        // without one.
        EXPECT_EQ(records[1].first, std::string("#KIVO@DEPRECATED", 17));
        EXPECT_EQ(records[1].second, le32(1));
        EXPECT_EQ(records[2].first, "#KIVO@EXPIRE@TIME");
        EXPECT_EQ(records[3], (std::pair<std::string, std::string>{"#KIVO@SYNC@TIME", le32(11)}));
        // Both duplicate values are kept, alice before bob.
        EXPECT_EQ(records[4], (std::pair<std::string, std::string>{"1000", "alice"}));
        EXPECT_EQ(records[5], (std::pair<std::string, std::string>{"1000", "bob"}));

        Store plain(create("/tmp/plain.db", 0));
        ASSERT_EQ(put(plain.h, "1000", "alice"), 0);
        ASSERT_EQ(put(plain.h, "1000", "bob"), 0);
        // Without duplicates, the later put replaces the earlier one.
        EXPECT_EQ(walk(plain.h, KIVO_BDB_CURSOR_FIRST, KIVO_BDB_CURSOR_NEXT, 0), (Records{{"1000", "bob"}}));
    });
}

TEST_F(StoreTest, BadArgumentsAreRefused)
{
    in_sandbox([] {
        Store s(create());
        void *buf = nullptr;
        int len = 0;
        // A refusal is -1 together with ERR_BAD_PARAMETER.
        const auto refused = [](int rc) { return rc == -1 && SLIBErrorGet() == ERR_BAD_PARAMETER; };
        EXPECT_TRUE(refused(KIVOBDbClose(nullptr)));
        // A key length of 0 is refused, and so is a value length of 0 at 462.
        EXPECT_TRUE(refused(KIVOBDbGet(s.h, "k", 0, &buf, &len)));
        EXPECT_TRUE(refused(KIVOBDbGet(s.h, "k", 1, nullptr, &len)));
        EXPECT_TRUE(refused(KIVOBDbSet(s.h, "k", 1, "v", 0)));
        EXPECT_TRUE(refused(KIVOBDbSet(nullptr, "k", 1, "v", 1)));
        EXPECT_TRUE(refused(KIVOBDbDelete(s.h, nullptr, 1)));
        // Cursor type values 0 and 6 are refused.
        EXPECT_TRUE(refused(KIVOBDbCursorSetType(s.h, 0)));
        EXPECT_TRUE(refused(KIVOBDbCursorSetType(s.h, 6)));
        EXPECT_TRUE(refused(KIVOBDbCursorSetType(nullptr, 2)));
        // An empty path gives no handle.
        EXPECT_EQ(KIVOBDbOpen("", O_RDWR, 0), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
}

TEST(CheckAndRealloc, GrowsTheCallersBufferAndRefusesNonsense)
{
    void *buf = nullptr;
    int allocated = 0;
    // The first growth zero-fills all 8 bytes.
    ASSERT_EQ(KIVOCheckAndRealloc(&buf, &allocated, 8), 0);
    EXPECT_EQ(allocated, 8);
    EXPECT_EQ(std::string(static_cast<char *>(buf), 8), std::string(8, '\0'));
    // A smaller request keeps the buffer: it never shrinks.
    ASSERT_EQ(KIVOCheckAndRealloc(&buf, &allocated, 4), 0);
    EXPECT_EQ(allocated, 8);
    ASSERT_EQ(KIVOCheckAndRealloc(&buf, &allocated, 100), 0);
    EXPECT_EQ(allocated, 100);
    // A request for zero bytes, or a null size pointer at 486, is refused.
    EXPECT_EQ(KIVOCheckAndRealloc(&buf, &allocated, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVOCheckAndRealloc(&buf, nullptr, 4), -1);
    int none = 0;
    EXPECT_EQ(KIVOCheckAndRealloc(&buf, &none, 4), -1); // a buffer of unknown size
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    free(buf);
}

} // namespace
