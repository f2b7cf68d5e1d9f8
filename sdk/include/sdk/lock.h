/* Advisory whole-file locks on the fixed lock files under /tmp/lock/.
 * Holds are counted per process: nested takes succeed and only the last
 * release drops the lock. */
#ifndef SDK_LOCK_H
#define SDK_LOCK_H

#ifdef __cplusplus
extern "C" {
#endif

#define SLIB_LOCK_DIR "/tmp/lock/"

/* Lock bits, one per lock file (the table order is the order of taking),
 * and the operation in the low four bits of a request (flock's values).
 * One enumeration, so that C++ callers can OR them without casts. */
enum {
    SLIB_LOCK_KIVOINFO = 0x800,
    SLIB_LOCK_PW = 0x10,
    SLIB_LOCK_GR = 0x20,
    SLIB_LOCK_RC = 0x80,
    SLIB_LOCK_HOST = 0x100,
    SLIB_LOCK_SMB = 0x40,
    SLIB_LOCK_EXPORTS = 0x200,
    SLIB_LOCK_NW = 0x400,
    SLIB_LOCK_APPLE = 0x1000,
    SLIB_LOCK_SNMP = 0x2000,
    SLIB_LOCK_WIN = 0x4000,
    SLIB_LOCK_TAPEBKP = 0x8000,
    SLIB_LOCK_CONNECT = 0x10000,
    SLIB_LOCK_USBIDMAP = 0x20000,
    SLIB_LOCK_DUSERUID = 0x40000,
    SLIB_LOCK_DUSERGID = 0x80000,
    SLIB_LOCK_FSTAB = 0x100000,
    SLIB_LOCK_HOTSWAP = 0x200000,

    SLIB_LOCK_OP_MASK = 0xF,
    SLIB_LOCK_READ = 0x5,  /* shared, non-blocking */
    SLIB_LOCK_WRITE = 0x6, /* exclusive, non-blocking */
};

/* Request = lock bits | operation. 0 when every lock is held; -1 with
 * 0x0400 (time out, refused upgrade), 0x0C00 or 0x0900 (lock directory). */
int ErrSLIBFileLock(int request, int seconds);
/* Release the bits taken before. 0; -1 when an unlock (0x0500) or close failed. */
int SLIBFileUnlock(int bits);
/* Create /tmp/lock/ and every lock file as needed. 0 or -1. */
int SLIBFileLockCheckDir(void);
/* In a forked child: close every lock stream without unlocking the parent's locks. */
int SLIBFileLockCloseAll(void);
int SLIBFileRemove(const char *path);

#ifdef __cplusplus
}
#endif

#endif
