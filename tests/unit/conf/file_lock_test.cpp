// Advisory locks on the lock files under /tmp/lock/, in the sandbox.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <sdk/error.h>
#include <sdk/lock.h>

#include "sandboxed.h"

namespace {

using conf_test::Holder;
using conf_test::in_child;
using LockTest = conf_test::SandboxedTest;

// Each request word combines a lock selector with a read or write mode.
constexpr int kivoinfo_write = SLIB_LOCK_KIVOINFO | SLIB_LOCK_WRITE;
constexpr int kivoinfo_read = SLIB_LOCK_KIVOINFO | SLIB_LOCK_READ;

// Whether a fresh process (holding nothing of ours) can take request at once.
bool other_process_takes(int request)
{
    // The child first drops the lock state it inherited, then tries the lock with timeout 0. Its
    // exit code is 0 only if the lock was taken at once.
    return in_child([request] {
               SLIBFileLockCloseAll();
               return ErrSLIBFileLock(request, 0) == 0 ? 0 : 1;
           }) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two takes by one process need two unlocks before another process can take the lock. A third
// unlock, with nothing held, still returns 0.
TEST_F(LockTest, NestedTakesNeedAsManyReleases)
{
    in_sandbox([] {
        ASSERT_EQ(ErrSLIBFileLock(kivoinfo_write, 5), 0);
        ASSERT_EQ(ErrSLIBFileLock(kivoinfo_write, 5), 0);
        EXPECT_FALSE(other_process_takes(kivoinfo_read));
        EXPECT_EQ(SLIBFileUnlock(SLIB_LOCK_KIVOINFO), 0);
        EXPECT_FALSE(other_process_takes(kivoinfo_read));
        EXPECT_EQ(SLIBFileUnlock(SLIB_LOCK_KIVOINFO), 0);
        EXPECT_TRUE(other_process_takes(kivoinfo_write));
        EXPECT_EQ(SLIBFileUnlock(SLIB_LOCK_KIVOINFO), 0); // nothing held: a no-op
    });
}

// The process holding a shared lock is refused a write request at once (under 2 s despite the 5 s
// timeout) with ERR_LOCK_TIMEOUT.
TEST_F(LockTest, SharedToExclusiveUpgradeRefusedAtOnce)
{
    in_sandbox([] {
        ASSERT_EQ(ErrSLIBFileLock(kivoinfo_read, 5), 0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrSLIBFileLock(kivoinfo_write, 5), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_LOCK_TIMEOUT);
        EXPECT_LT(seconds_since(start), 2.0);
        // The shared hold is unchanged: still one hold, still shared.
        EXPECT_TRUE(other_process_takes(kivoinfo_read));
        EXPECT_FALSE(other_process_takes(kivoinfo_write));
        EXPECT_EQ(SLIBFileUnlock(SLIB_LOCK_KIVOINFO), 0);
        EXPECT_TRUE(other_process_takes(kivoinfo_write));
    });
}

// A child holds the PW write lock, so the read request waits out about the full 5 s timeout. The
// later multi-lock request fails on PW and must not keep the KIVOINFO or GR locks, which a fresh
// process can still take.
TEST_F(LockTest, BusyLockTimesOutAndLeavesNothingHeld)
{
    in_sandbox([] {
        Holder holder([] {
            SLIBFileLockCloseAll();
            return ErrSLIBFileLock(SLIB_LOCK_PW | SLIB_LOCK_WRITE, 5);
        });
        ASSERT_TRUE(holder.ok());
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrSLIBFileLock(SLIB_LOCK_PW | SLIB_LOCK_READ, 5), -1);
        double waited = seconds_since(start);
        EXPECT_EQ(SLIBErrorGet(), ERR_LOCK_TIMEOUT);
        EXPECT_GE(waited, 4.5);
        EXPECT_LT(waited, 15.0);

        // Of several locks one is busy: none of the others stays held.
        EXPECT_EQ(ErrSLIBFileLock(SLIB_LOCK_KIVOINFO | SLIB_LOCK_PW | SLIB_LOCK_GR | SLIB_LOCK_WRITE, 1), -1);
        EXPECT_TRUE(other_process_takes(SLIB_LOCK_KIVOINFO | SLIB_LOCK_GR | SLIB_LOCK_WRITE));
    });
}

// A request with only a mode bit and no lock bits succeeds. An unknown lock bit fails with
// ERR_LOCK_TIMEOUT.
TEST_F(LockTest, RequestsWithoutKnownLocks)
{
    in_sandbox([] {
        EXPECT_EQ(ErrSLIBFileLock(SLIB_LOCK_WRITE, 5), 0);
        EXPECT_EQ(ErrSLIBFileLock(0x40000000 | SLIB_LOCK_WRITE, 0), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_LOCK_TIMEOUT);
    });
}

// The directory is removed from the sandbox before the locking code runs. Taking one lock then
// recreates /tmp/lock with mode 0755, and every lock file in the list exists afterwards, not only
// lock_smb.
TEST_F(LockTest, MissingLockDirectoryIsCreated)
{
    sb_->remove("/tmp/lock");
    in_sandbox([] {
        ASSERT_FALSE(std::filesystem::exists("/tmp/lock"));
        ASSERT_EQ(ErrSLIBFileLock(SLIB_LOCK_SMB | SLIB_LOCK_READ, 5), 0);
        struct stat st {};
        ASSERT_EQ(stat("/tmp/lock", &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        for (const char *name : {"lock_kivoinfo", "lock_pw", "lock_gr", "lock_rc", "lock_host", "lock_smb",
                                 "lock_exports", "lock_nw", "lock_apple", "lock_snmp", "lock_win", "lock_tapebkp",
                                 "lock_connect", "lock_usbidmap", "lock_duseruid", "lock_dusergid", "lock_fstab",
                                 "lock_hotswap"})
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string("/tmp/lock/") + name)) << name;
        EXPECT_EQ(SLIBFileUnlock(SLIB_LOCK_SMB), 0);
    });
}

// A regular file in place of /tmp/lock gives ERR_LOCK_DIR, both from the check and from a lock
// request. A directory in place of the lock_pw file gives ERR_OPEN_FAILED.
TEST_F(LockTest, LockDirectoryFailures)
{
    sb_->remove("/tmp/lock");
    sb_->write("/tmp/lock", "not a directory");
    in_sandbox([] {
        EXPECT_EQ(SLIBFileLockCheckDir(), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_LOCK_DIR);
        EXPECT_EQ(ErrSLIBFileLock(kivoinfo_write, 0), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_LOCK_DIR);
    });
    sb_->remove("/tmp/lock");
    sb_->mkdir("/tmp/lock/lock_pw");
    in_sandbox([] {
        EXPECT_EQ(SLIBFileLockCheckDir(), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
    });
}

// A child's SLIBFileLockCloseAll leaves the parent's lock held. After the parent's own
// SLIBFileLockCloseAll, another process can take the write lock, and the following unlock returns
// 0.
TEST_F(LockTest, CloseAllForgetsWithoutUnlocking)
{
    in_sandbox([] {
        ASSERT_EQ(ErrSLIBFileLock(kivoinfo_write, 5), 0);
        // A forked child closes its copies; the parent's lock must survive that.
        EXPECT_EQ(in_child([] { return SLIBFileLockCloseAll() == 0 ? 0 : 1; }), 0);
        EXPECT_FALSE(other_process_takes(kivoinfo_read));
        EXPECT_EQ(SLIBFileLockCloseAll(), 0);
        EXPECT_TRUE(other_process_takes(kivoinfo_write));
        EXPECT_EQ(SLIBFileUnlock(SLIB_LOCK_KIVOINFO), 0);
    });
}

} // namespace
