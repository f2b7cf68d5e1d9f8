/* The appliance kernel port: every ioctl and special system call of the
 * library and the programs goes through these functions, never straight to
 * the kernel. Each returns what the kernel call returns: 0 (or a byte count)
 * on success, -1 with errno set on failure. They do not touch the library
 * error state (callers log and set their own codes), except when memory runs
 * out inside a call: -1 with errno ENOMEM and the error state 0x0200.
 *
 * Two backends answer the calls: the real kernel (sdk/kernel/linux_backend.cpp)
 * and, in host builds (STORALIS_SIMULATOR), a simulator of the appliance kernel
 * (sdk/kernel/sim/). The backend is chosen once per process, at its first call:
 * the simulator when the environment variable STORALIS_SIM_STATE names a
 * simulator state file (format: sdk/kernel/SIMULATOR.md), else the real kernel.
 * Device files stay ordinary files with the simulator, so plain
 * open/read/write on device paths keep working.
 *
 * On a stock Linux kernel the appliance's own requests answer ENOTTY or
 * ENOSYS; the Linux backend then answers the partition size, FIS entry and
 * md sync-status requests through the standard interfaces (BLKPG on the MTD
 * master, the FIS directory partition itself, sysfs): see
 * sdk/kernel/SIMULATOR.md, "The stock kernel".
 */
#ifndef SDK_KERNEL_H
#define SDK_KERNEL_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Request numbers (32-bit ARM encodings of the appliance). */
#define KERNEL_MTD_MODIFY_PARTITION_SIZE 0x40084D16u /* 'M' 22, placement */
#define KERNEL_MTD_MODIFY_FIS_ENTRY 0x401C4D17u      /* 'M' 23, FIS entry update */
#define KERNEL_MSYS_FORMAT 0x40044D18u               /* 'M' 24, block count */
#define KERNEL_MSYS_REPARTITION 0x40044D19u          /* 'M' 25, 8 block counts */
#define KERNEL_MSYS_GET_TABLE 0x80044D1Au            /* 'M' 26, 8 (length, data length) */
#define KERNEL_MD_SYNC_STATUS 0x800C0960u            /* md 96, three int */
#define KERNEL_SYSCALL_FLASH_LAYOUT 0x900191L        /* call 401 with the ARM OABI base */
#define KERNEL_SYSCALL_MTD_BUFFER 0x900195L          /* call 405 with the ARM OABI base */

#define KERNEL_FLASH_LAYOUT_SINGLE_DEVICE 0x1u /* bit of the word call 401 fills */
#define KERNEL_MSYS_PARTITIONS 8
#define KERNEL_MSYS_BLOCK_SIZE 16384u
#define KERNEL_MSYS_BLOCKS 967u
#define KERNEL_FIS_NAME_LENGTH 16
#define KERNEL_FIS_RECORD_SIZE 256
#define KERNEL_HWADDR_LENGTH 6

#define KERNEL_SIM_STATE_ENV "STORALIS_SIM_STATE"
#define KERNEL_SIM_JOURNAL_ENV "STORALIS_SIM_JOURNAL"

/* Linux MTD struct mtd_info_user (MEMGETINFO), 32 bytes. */
typedef struct {
    uint8_t type;
    uint8_t reserved[3];
    uint32_t flags;
    uint32_t size;      /* partition size in bytes */
    uint32_t erasesize; /* erase-block size in bytes */
    uint32_t writesize;
    uint32_t oobsize;
    uint32_t padding[2];
} KernelMtdInfo;

/* RedBoot FIS image descriptor: one record of the FIS directory, 256 bytes,
 * 32-bit words in native (little-endian) order. A record whose first byte is
 * 0xFF ends the directory. */
typedef struct {
    char name[KERNEL_FIS_NAME_LENGTH]; /* zero-terminated (not trusted: may fill all 16 bytes) */
    uint32_t flash_base;
    uint32_t mem_base;
    uint32_t size;
    uint32_t entry_point;
    uint32_t data_length;
    uint8_t reserved[212];
    uint32_t desc_cksum;
    uint32_t file_cksum;
} KernelFisRecord;

/* Argument of the modify-FIS-entry request, 28 bytes. */
typedef struct {
    char name[KERNEL_FIS_NAME_LENGTH]; /* zero-terminated, zero-padded */
    uint32_t flash_base;               /* FIS flash_base */
    uint32_t size;                     /* FIS size: length in flash */
    uint32_t data_length;              /* FIS data_length */
} KernelFisEntryUpdate;

/* One entry of the single-device partition table. */
typedef struct {
    uint32_t length;      /* bytes */
    uint32_t data_length; /* bytes of data in it */
} KernelMsysPartition;

/* Linux md mdu_array_info_t (GET_ARRAY_INFO), 72 bytes. */
typedef struct {
    int32_t major_version;
    int32_t minor_version;
    int32_t patch_version;
    uint32_t ctime;
    int32_t level; /* -1 linear, 0, 1, 5, 6 */
    int32_t size;  /* KiB each member contributes */
    int32_t nr_disks;
    int32_t raid_disks;
    int32_t md_minor;
    int32_t not_persistent;
    uint32_t utime;
    int32_t state;
    int32_t active_disks;
    int32_t working_disks;
    int32_t failed_disks;
    int32_t spare_disks;
    int32_t layout;
    int32_t chunk_size; /* bytes */
} KernelMdArrayInfo;

/* Reply of the md sync-status request. */
typedef struct {
    int32_t active; /* non-zero while a resync or rebuild runs */
    int32_t value1;
    int32_t value2;
} KernelMdSyncStatus;

/* What the ethtool get-settings request reports. */
typedef struct {
    uint32_t speed; /* Mb/s; 0xFFFFFFFF unknown */
    uint8_t duplex; /* 0 half, 1 full, 0xFF unknown */
} KernelEthSettings;

/* --- MTD partitions (descriptor of an open /dev/mtdN) --- */
/* MEMGETINFO into *info. */
int KernelMtdGetInfo(int fd, KernelMtdInfo *info);
/* MEMERASE of [start, start + length) of the partition: it then reads 0xFF. */
int KernelMtdErase(int fd, uint32_t start, uint32_t length);
/* MEMLOCK of [start, start + length). */
int KernelMtdLock(int fd, uint32_t start, uint32_t length);
/* MEMUNLOCK of [start, start + length). */
int KernelMtdUnlock(int fd, uint32_t start, uint32_t length);
/* write(2) of image data to the partition (the simulator can corrupt it on request). */
ssize_t KernelMtdWrite(int fd, const void *buffer, size_t count);
/* 'M' 22 on the partition at device (a path such as "/dev/mtd3"): the
 * partition then covers exactly [address, address + length) of the flash.
 * The port takes the path, not a descriptor, and holds none while the stock
 * kernel's partition is deleted and added again: the caller must not hold one
 * either (the kernel refuses to delete a partition in use). */
int KernelMtdModifyPartitionSize(const char *device, uint32_t address, uint32_t length);
/* 'M' 23 (on the FIS directory partition): the record of that name takes the three values. */
int KernelMtdModifyFisEntry(int fd, const KernelFisEntryUpdate *entry);

/* --- single-device flash driver (descriptor of /dev/mtd0) --- */
/* 'M' 26: the 8 entries of the partition table. */
int KernelMsysGetTable(int fd, KernelMsysPartition table[KERNEL_MSYS_PARTITIONS]);
/* 'M' 24: format the device into the given number of 16384-byte blocks. */
int KernelMsysFormat(int fd, uint32_t blocks);
/* 'M' 25: lay 8 partitions of these block counts out from address 0. */
int KernelMsysRepartition(int fd, const uint32_t blocks[KERNEL_MSYS_PARTITIONS]);

/* --- appliance system calls and uptime --- */
/* Call 401: fills *word; bit 0 set means the single-device flash layout. */
int KernelFlashLayoutQuery(uint32_t *word);
/* Call 405: reserve (1) or release (0) the MTD driver buffer; errno 38 when missing. */
int KernelMtdBuffer(int reserve);
/* Seconds since boot, as sysinfo reports them. */
int KernelUptime(long *seconds);

/* --- md arrays (descriptor of an open /dev/mdN) --- */
/* GET_ARRAY_INFO; ENODEV when the array is not running. */
int KernelMdGetArrayInfo(int fd, KernelMdArrayInfo *info);
/* BLKGETSIZE64: size of the block device in bytes. */
int KernelBlkGetSize64(int fd, uint64_t *bytes);
/* The appliance's md sync-status request; ENODEV when the array does not exist. */
int KernelMdGetSyncStatus(int fd, KernelMdSyncStatus *status);

/* --- network interfaces (by name; ENODEV when there is no such interface) --- */
/* SIOCGIFFLAGS: the interface flag word (IFF_UP, IFF_RUNNING, IFF_MASTER, IFF_SLAVE ...). */
int KernelNetGetFlags(const char *ifname, int *flags);
/* SIOCSIFFLAGS. */
int KernelNetSetFlags(const char *ifname, int flags);
/* SIOCGIFMTU. */
int KernelNetGetMtu(const char *ifname, int *mtu);
/* SIOCSIFMTU. */
int KernelNetSetMtu(const char *ifname, int mtu);
/* SIOCGIFADDR: IPv4 address in network byte order. */
int KernelNetGetAddr(const char *ifname, uint32_t *address);
/* SIOCGIFNETMASK: IPv4 netmask in network byte order. */
int KernelNetGetNetmask(const char *ifname, uint32_t *netmask);
/* SIOCGIFHWADDR: the 6-byte hardware address. */
int KernelNetGetHwAddr(const char *ifname, unsigned char hwaddr[KERNEL_HWADDR_LENGTH]);
/* SIOCETHTOOL ETHTOOL_GSET: link speed and duplex; EOPNOTSUPP when the driver lacks it. */
int KernelNetGetEthSettings(const char *ifname, KernelEthSettings *settings);

/* --- simulator control (host builds; in release builds 0 and -1/ENOSYS) --- */
/* 1 when the calls go to the simulator (STORALIS_SIM_STATE named a state file
 * when the backend was chosen), else 0. */
int KernelSimActive(void);
/* Brings the flash image and the device files of the state file in line (pads
 * short device files with 0xFF); the first kernel call does the same. */
int KernelSimSync(void);

#ifdef __cplusplus
}
static_assert(sizeof(KernelFisRecord) == KERNEL_FIS_RECORD_SIZE, "FIS record layout");
#endif

#endif
