// The bookkeeping records that decide when a cache is rebuilt, and lists stored as records.
#include <ctime>

#include <sdk/strlist.h>

#include "db_fixture.h"

namespace {

using namespace db_test;

// Expects -1 when no sync time is stored. Once 100 is stored, only a query for exactly 100 returns
// 0. Any other time, later or earlier, returns 1.
TEST_F(StoreTest, SyncTimeDecidesTheRebuild)
{
    in_sandbox([] {
        Store s(create());
        EXPECT_EQ(KIVOBDbIsNeedToRebuild(s.h, 100), -1); // nothing stored yet
        ASSERT_EQ(KIVOBDbConfSyncTimeSet(s.h, 100), 0);
        EXPECT_EQ(KIVOBDbIsNeedToRebuild(s.h, 100), 0);
        // 101 and 99 both differ from the stored 100, so the check is inequality, not "newer
        // than".
        EXPECT_EQ(KIVOBDbIsNeedToRebuild(s.h, 101), 1);
        EXPECT_EQ(KIVOBDbIsNeedToRebuild(s.h, 99), 1);
        void *buf = nullptr;
        ASSERT_EQ(KIVOBDbConfSyncTimeGet(s.h, &buf), 0);
        // The get fills buf with the stored int. The caller frees it.
        EXPECT_EQ(*static_cast<int *>(buf), 100);
        free(buf);
        // A damaged value is a read error, not a time.
        ASSERT_EQ(put(s.h, "#KIVO@SYNC@TIME", "12"), 0);
        // The two-byte value under the sync key gives the same -1 as a missing time.
        // ERR_STORE_READ, not ERR_NOT_FOUND, tells the two apart.
        EXPECT_EQ(KIVOBDbIsNeedToRebuild(s.h, 100), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_STORE_READ);
    });
}

TEST_F(StoreTest, DeprecatedFlagReadsBack)
{
    in_sandbox([] {
        Store s(create());
        // Before any set, the get returns -1 with ERR_NOT_FOUND. That keeps it apart from the 0
        // and 1 that are stored below.
        EXPECT_EQ(KIVOBDbDeprecatedGet(s.h), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
        ASSERT_EQ(KIVOBDbDeprecatedSet(s.h, 0), 0);
        EXPECT_EQ(KIVOBDbDeprecatedGet(s.h), 0);
        ASSERT_EQ(KIVOBDbDeprecatedSet(s.h, 1), 0);
        EXPECT_EQ(KIVOBDbDeprecatedGet(s.h), 1);
    });
}

// Stores a build time age seconds ago and asks whether the domain part is due, within one second
// of the clock so the boundary is exact.
int due_after(KIVOBDB *h, int age)
{
    // Retries until the clock second is the same before the put and after the check. The age the
    // check sees is then exactly age, so the 300/301 cases cannot flip by a tick. -2 marks a
    // failed put, apart from the check's own results.
    for (;;) {
        const time_t now = time(nullptr);
        // The expire time is written as four little-endian bytes, the layout le32 builds.
        if (put(h, "#KIVO@EXPIRE@TIME", le32(static_cast<int>(now) - age)) != 0)
            return -2;
        const int due = KIVOBDbDomainIsNeedToRebuild(h);
        if (time(nullptr) == now)
            return due;
    }
}

TEST_F(StoreTest, DomainPartExpiresAfterFiveMinutes)
{
    in_sandbox([] {
        Store s(create());
        EXPECT_EQ(KIVOBDbDomainIsNeedToRebuild(s.h), 1); // never built
        const struct {
            int age;
            int due;
        } cases[] = {{0, 0}, {299, 0}, {300, 0}, {301, 1}, {86400, 1}};
        for (const auto &c : cases)
            EXPECT_EQ(due_after(s.h, c.age), c.due) << "built " << c.age << " s ago";

        // The set stamps the current time. Bracketing it between two clock reads checks that
        // without a fixed value.
        const time_t before = time(nullptr);
        ASSERT_EQ(KIVOBDbDomainExpireTimeSet(s.h), 0);
        void *buf = nullptr;
        ASSERT_EQ(KIVOBDbDomainExpireTimeGet(s.h, &buf), 0);
        EXPECT_GE(*static_cast<int *>(buf), static_cast<int>(before));
        EXPECT_LE(*static_cast<int *>(buf), static_cast<int>(time(nullptr)));
        free(buf);
        // The stamp just written is at most a second old, so nothing is due.
        EXPECT_EQ(KIVOBDbDomainIsNeedToRebuild(s.h), 0);
    });
}

TEST_F(StoreTest, ListIsStoredPackedUnderItsLowerCaseName)
{
    in_sandbox([] {
        // Duplicates are on (1), yet the second set at 92 still leaves a single record.
        Store s(create("/tmp/share.db", 1));
        SLIBSTRLIST *list = PslSLIBSzListAlloc(0);
        ASSERT_NE(list, nullptr);
        for (const char *line : {"Global", "workgroup = KIVO", "map archive = no"})
            ASSERT_GE(SLIBSzListPush(&list, line), 0);
        ASSERT_EQ(KIVOListDBSet(s.h, "Global", list), 0);
        ASSERT_EQ(KIVOListDBSet(s.h, "Global", list), 0); // replaced, not duplicated

        const auto records = walk(s.h, KIVO_BDB_CURSOR_FIRST, KIVO_BDB_CURSOR_NEXT, 0);
        ASSERT_EQ(records.size(), 1u);
        // The key is '#' plus the lower-cased name plus its NUL: "#global" is 7 bytes, 8 with the
        // terminator.
        EXPECT_EQ(records[0].first, std::string("#global", 8));
        // Unpacks the raw record bytes. Entry 1 is the second pushed line, which shows order is
        // kept.
        SLIBSTRLIST *back = KIVOListDBUnpack(records[0].second.data(), static_cast<int>(records[0].second.size()));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->count, 3u);
        EXPECT_STREQ(SLIBSzListGet(back, 1), "workgroup = KIVO");
        SLIBSzListFree(back);

        // A null name is refused before anything is written.
        EXPECT_EQ(KIVOListDBSet(s.h, nullptr, list), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        SLIBSzListFree(list);
    });
}

} // namespace
