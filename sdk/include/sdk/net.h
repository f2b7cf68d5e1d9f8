/* Network interfaces: listing, link settings, IPv4 address checks, bonding
 * (link aggregation) through the interface files, and the MTU. */
#ifndef SDK_NET_H
#define SDK_NET_H

#if __has_include(<sdk/strlist.h>)
#include <sdk/strlist.h>
#else
typedef struct SLIBSTRLIST SLIBSTRLIST;
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KIVO_NET_IFNAME_MAX = 16,       /* name with terminator */
    KIVO_NET_IPADDR_MAX = 16,       /* dotted text with terminator */
    KIVO_NET_HWADDR_LEN = 6,
    KIVO_NET_BOND_SLAVE_MAX = 8,
};

/* Listing kinds of KIVONetGetInterfaceInfo (0 and 4 are invalid; others mean "all"). */
enum {
    KIVO_NET_IF_PHYSICAL = 1,       /* ports, enslaved or not */
    KIVO_NET_IF_ADDRESSED = 2,      /* bond masters and unbonded ports */
    KIVO_NET_IF_ALL = 3,
};

/* Link status of a KIVONETIF. */
enum { KIVO_NET_LINK_DOWN = 0, KIVO_NET_LINK_RUNNING = 2 };

/* Bonding modes of a KIVOLINKAGGR. */
enum {
    KIVO_BOND_MODE_NONE = 0,
    KIVO_BOND_MODE_8023AD = 1,
    KIVO_BOND_MODE_BALANCE_ALB = 2,
    KIVO_BOND_MODE_ACTIVE_BACKUP = 3,
};

typedef struct KIVONETIF {
    char name[KIVO_NET_IFNAME_MAX];
    unsigned char hwaddr[KIVO_NET_HWADDR_LEN];
    char ipaddr[KIVO_NET_IPADDR_MAX];
    char reserved[32];              /* not filled by the listing */
    int link_status;                /* KIVO_NET_LINK_* */
    int flags;                      /* kernel interface flags */
} KIVONETIF;

typedef struct KIVOETHINFO {
    int speed;                      /* 10, 100, 1000 Mbit/s; -1 other */
    int duplex;                     /* 0 half, 1 full, -1 other */
    int mtu;                        /* -1 when the query failed */
} KIVOETHINFO;

typedef struct KIVOLINKAGGR {
    char name[KIVO_NET_IFNAME_MAX];
    int mode;                       /* KIVO_BOND_MODE_* */
    int no_partner;                 /* mode 1 only: 1 when no 802.3ad partner answered */
    int slave_count;                /* 0..8 */
    char slaves[KIVO_NET_BOND_SLAVE_MAX][KIVO_NET_IFNAME_MAX]; /* sorted, unique */
} KIVOLINKAGGR;

/* Interfaces that are up, of the given kind, into records (may be NULL): count or -1. */
int KIVONetGetInterfaceInfo(KIVONETIF *records, int max, int type);
/* Speed, duplex and MTU of a port: 0 or -1. */
int KIVONetGetEthInfo(KIVOETHINFO *info, const char *interface);
/* MTU of an interface; 0 when the query fails; -1 for a bad name. */
int KIVONetGetMTUSetting(const char *interface);
/* 1 when the text is a usable unicast host address, else 0. */
int KIVONetIsIPAddr(const char *text);
/* Dotted parts read into parts (4 for a complete address). */
int KIVONetSepIP(const char *text, unsigned int parts[4]);
/* Current bonding of a bond interface: 0 or -1. */
int KIVONetLinkAggrGet(const char *bond, KIVOLINKAGGR *record);
/* Slave names of the bond pushed into *list: count or -1. */
int KIVONetLinkAggrPhyGet(const KIVOLINKAGGR *record, SLIBSTRLIST **list);
/* Adds one slave name, keeping the names sorted: 0 or -1 (0xBD00 full, 0xBB00 present). */
int KIVONetLinkAggrOptSlaveAdd(KIVOLINKAGGR *record, const char *slave);
/* Applies a bonding through the interface files and restarts the network: 0 or -1. */
int KIVONetLinkAggrSet(const KIVOLINKAGGR *record);
/* Sets the MTU in the running system (gigabit ports) and in /etc/kivoinfo.conf: 0 or -1. */
int KIVONetSetMTUValue(const char *value, const char *interface);
/* Sets the running MTU of an interface: 0 or -1. */
int KIVONetSetMTUEth(const char *value, const char *interface);
/* Stores "<interface>_mtu" in /etc/kivoinfo.conf under the kivoinfo lock: 0 or -1. */
int KIVONetConfSetMTUValue(const char *value, const char *interface);

#ifdef __cplusplus
}
#endif

#endif
