/* String list: an ordered list of C strings kept, with its bookkeeping, in one
 * heap block. Every field is a 32-bit word and every string reference is a
 * 32-bit offset from the block's first byte, so the block has the same layout
 * and sizes on the 32-bit appliance and on a 64-bit host, and its packed form
 * (the record-store value) is the block itself. */
#ifndef SDK_STRLIST_H
#define SDK_STRLIST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SLIB_LIST_MIN_SIZE = 512,
    SLIB_LIST_HEADER_SIZE = 24,
    SLIB_LIST_ITEM_SIZE = 4,
};

/* Sort modes (the sort field). */
enum {
    SLIB_LIST_UNSORTED = 0,
    SLIB_LIST_SORT_CASE = 0x1,   /* byte order (strcmp) */
    SLIB_LIST_SORT_NOCASE = 0x10 /* UTF-8 case-insensitive order */
};

/* Flags of PslSLIBSzListOr. */
enum {
    SLIB_LIST_OR_INTO_FIRST = 0,
    SLIB_LIST_OR_NEW = 0x1000
};

/* Header, then items[count] growing upward; the string area grows downward
 * from the end of the block, whose last byte is the shared empty string.
 * An item equal to 'empty' is a placeholder (hole). */
typedef struct SLIBSTRLIST {
    uint32_t size;    /* bytes of the whole block, at least 512 */
    uint32_t count;   /* number of items */
    uint32_t free;    /* unused bytes between the item array and the string area */
    uint32_t sort;    /* SLIB_LIST_UNSORTED, _SORT_CASE or _SORT_NOCASE */
    uint32_t strings; /* offset of the lowest byte of the string area */
    uint32_t empty;   /* offset of the block's last byte (a NUL) */
    uint32_t items[]; /* offsets of the item strings */
} SLIBSTRLIST;

SLIBSTRLIST *PslSLIBSzListAlloc(int size);
void SLIBSzListFree(SLIBSTRLIST *list);
SLIBSTRLIST *SLIBSzListClear(SLIBSTRLIST *list);
const char *SLIBSzListGet(const SLIBSTRLIST *list, int index);
int SLIBSzListInsert(SLIBSTRLIST **pp, int index, const char *s);
int SLIBSzListPush(SLIBSTRLIST **pp, const char *s);
int SLIBSzListUnshift(SLIBSTRLIST **pp, const char *s);
/* The removed text stays readable until the block is doubled or freed. */
const char *SzSLIBSzListRemove(SLIBSTRLIST *list, int index);
const char *SLIBSzListShift(SLIBSTRLIST *list);
const char *SLIBSzListPop(SLIBSTRLIST *list);
int SLIBSzListSet(SLIBSTRLIST **pp, int index, const char *s);
int SLIBSzListFind(const SLIBSTRLIST *list, const char *s);
int SLIBSzListCaseFind(const SLIBSTRLIST *list, const char *s);
void SLIBSzListSortItems(SLIBSTRLIST *list, int mode);
void SLIBSzListCompact(SLIBSTRLIST *list);
/* Doubles the block: on success the old block is freed; on failure (NULL) it is untouched. */
SLIBSTRLIST *SLIBSzListExpand(SLIBSTRLIST *list);
SLIBSTRLIST *PslSLIBSzListOr(SLIBSTRLIST **pp, const SLIBSTRLIST *other, int flags);

/* Packed form: a byte copy of the block with every field 32-bit little-endian.
 * The result is a malloc'ed block of 'size' bytes (free with free()). */
void *KIVOListDBPack(const SLIBSTRLIST *list, int size);
/* Checks every offset of the packed block before trusting it. */
SLIBSTRLIST *KIVOListDBUnpack(const void *packed, int size);

#ifdef __cplusplus
}
#endif

#endif
