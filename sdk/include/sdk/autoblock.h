/* The auto-block list /etc/kivoIPs.deny (client addresses blocked after failed logins, shared
 * with the login services), its policy in /etc/kivoinfo.conf, the FTP block list of the old
 * releases in /etc/hosts.deny, and the FTP server's chroot list /usr/kivo/etc/ftpchroot.conf. */
#ifndef SDK_AUTOBLOCK_H
#define SDK_AUTOBLOCK_H

#include <stdint.h>

#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_AUTOBLOCK_LIST_PATH "/etc/kivoIPs.deny"
#define KIVO_AUTOBLOCK_TEMP_PATH "/etc/kivoIPs.deny.tmp"
#define KIVO_HOSTS_DENY_PATH "/etc/hosts.deny"
#define KIVO_FTP_CHROOT_PATH "/usr/kivo/etc/ftpchroot.conf"

/* One record of the list: 8 bytes, the time blocked (seconds since the epoch) as a 32-bit
 * little-endian number, then the IPv4 address in network byte order. In use when both are
 * non-zero. */
enum { KIVO_AUTOBLOCK_RECORD_SIZE = 8 };

/* The list is replaced whole; the login services read it and root alone writes it. */
enum { KIVO_AUTOBLOCK_LIST_MODE = 0644 };

/* Policy, with its keys in /etc/kivoinfo.conf. A missing key reads as 0. */
typedef struct KIVOAUTOBLOCKCONF {
    int attempts;   /* autoblock_attempts */
    int attemptMin; /* autoblock_attempt_min: window of the attempts in minutes */
    int expireDay;  /* autoblock_expriedday: days a block lasts, 0 = never expires */
    int notify;     /* autoblock_notify: 1 only for "yes" */
} KIVOAUTOBLOCKCONF;

/* What AutoBlockIMmapProcess does with every current record. */
enum {
    AUTOBLOCK_OP_CALLBACK = 0, /* the context's function; result 1 when it returned 1 for one */
    AUTOBLOCK_OP_COPY_BUT = 1, /* copy to out all but the key; result 1 when the key was absent */
    AUTOBLOCK_OP_COPY_BUT_LIST = 2, /* copy to out all but the zero-terminated key list; 0 */
    AUTOBLOCK_OP_ZERO = 3,     /* zero the key's records in place; 0 */
    AUTOBLOCK_OP_FIND = 4,     /* result 1 when the key is current, else 0 */
};

/* The caller's record function: time blocked and address (network byte order); 1 stops the walk. */
typedef int (*AUTOBLOCK_RECORD_FN)(uint32_t blockedAt, uint32_t address);

/* How AutoBlockIMmapProcess walks the list. */
typedef struct AUTOBLOCK_MMAP_CONTEXT {
    int prot;          /* mmap protection */
    int mapFlags;      /* mmap flags (MAP_SHARED is always added) */
    int op;            /* AUTOBLOCK_OP_* */
    int lockOp;        /* flock operation */
    int openFlags;     /* open flags */
    int size;          /* file size in bytes */
    int start;         /* offset of the first record looked at */
    int now;           /* present time, seconds */
    int expireSeconds; /* 0 = never */
    const char *path;
    AUTOBLOCK_RECORD_FN fn;
} AUTOBLOCK_MMAP_CONTEXT;

int KIVOAutoBlockConfGet(KIVOAUTOBLOCKCONF *conf);
/* Writes only the keys that change, then makes the FTP server reload. */
int KIVOAutoBlockConfSet(const KIVOAUTOBLOCKCONF *conf);
/* Blocks the dotted IPv4 address now (a fresh time when it is blocked already), purging
 * records that expired; a new block is written to the system event log and, when the policy
 * says so, mailed. 0 or -1 (0x0D00, 0x1000, 0x0900, 0x0400, 0x0B00, 0x2700, 0x2800, 0x3D00). */
int KIVOAutoBlockIPAdd(const char *address);
/* Walks the current records of ctx->path under the lock; out is a descriptor written by
 * the copy operations, key the address (operations 1, 3, 4) or a zero-terminated list of
 * addresses (operation 2), in network byte order. The operation's result, or -1. A list
 * whose size is not a whole number of records is refused (0x0D00). */
int AutoBlockIMmapProcess(const AUTOBLOCK_MMAP_CONTEXT *ctx, int out, const uint32_t *key);
/* Opens path and takes the flock operation on it, retrying for up to 30 seconds; a missing
 * file fails at once (0x0700). The descriptor, or -1. */
int KIVOAutoBlockFileOpen(const char *path, int openFlags, int lockOp);
void KIVOAutoBlockFileClose(int fd);
/* Makes the FTP server reload its settings. 0 or -1. */
int KIVOAutoBlockServicesHup(void);

/* Pushes every blocked address of /etc/hosts.deny into *list: the list's count, or -1. */
int ConnSecurityDenyIPEnum(SLIBSTRLIST **list);
/* Drops the /etc/hosts.deny lines that block an address of list: lines dropped, or -1. */
int ConnSecurityDenyIPDelete(const SLIBSTRLIST *list);

/* The FTP chroot list: add names not there yet (whatever their case), delete names (any
 * case): 0 or -1; enumerate into *list: the count, or -1. */
int KIVOFTPAddChrootUser(const SLIBSTRLIST *list);
int KIVOFTPDeleteChrootUser(const SLIBSTRLIST *list);
int KIVOFTPEnumChrootUser(SLIBSTRLIST **list);

#ifdef __cplusplus
}
#endif

#endif
