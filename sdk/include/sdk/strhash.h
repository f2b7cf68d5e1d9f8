/* String hash: a map of string keys to string values in one zeroed heap
 * block: a 20-byte header of 32-bit words, the slot table of (key, value)
 * pairs, then the string area. Keys and values are 32-bit offsets from the
 * block's first byte (0 stands for none), so the layout is that of the
 * 32-bit appliance on any host. */
#ifndef SDK_STRHASH_H
#define SDK_STRHASH_H

#include <stdint.h>
#include <stdio.h>

#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SLIB_HASH_HEADER_SIZE = 20,
    SLIB_HASH_SLOT_SIZE = 8,
    SLIB_HASH_DEFAULT_SLOTS = 31,
    SLIB_HASH_MIN_AREA = 512,
};

/* key 0, value 0: empty; key and value set: in use; key 0, value set: deleted. */
typedef struct SLIBSTRHASHSLOT {
    uint32_t key;
    uint32_t value;
} SLIBSTRHASHSLOT;

typedef struct SLIBSTRHASH {
    uint32_t area;  /* bytes of the string area */
    uint32_t free;  /* bytes of the string area not yet used */
    uint32_t slots; /* number of slots */
    uint32_t used;  /* number of entries */
    uint32_t next;  /* offset of the first free byte of the string area */
    SLIBSTRHASHSLOT slot[];
} SLIBSTRHASH;

SLIBSTRHASH *SLIBSzHashAlloc(int size);
SLIBSTRHASH *SLIBSzHashAllocator(int slots, int area);
void SLIBSzHashFree(SLIBSTRHASH *hash);
int SLIBSzHashSetValue(SLIBSTRHASH **pp, const char *key, const char *value);
const char *SzSLIBSzHashGetValue(const SLIBSTRHASH *hash, const char *key);
const char *SzSLIBSzHashRemoveKey(SLIBSTRHASH *hash, const char *key);
int SLIBSzHashEnumKey(const SLIBSTRHASH *hash, SLIBSTRLIST **pp);
SLIBSTRHASH *SLIBSzHashClear(SLIBSTRHASH *hash);
int SLIBSzHashToFile(FILE *fp, const char *section, const SLIBSTRHASH *hash, const char *format);

/* Walking the entries in slot order: for i in 0..slots-1, a slot is in use
 * when SLIBSzHashSlotKey returns non-NULL. */
static inline const char *SLIBSzHashSlotKey(const SLIBSTRHASH *hash, uint32_t i)
{
    return (hash && i < hash->slots && hash->slot[i].key)
        ? (const char *)hash + hash->slot[i].key : NULL;
}

static inline const char *SLIBSzHashSlotValue(const SLIBSTRHASH *hash, uint32_t i)
{
    return (hash && i < hash->slots && hash->slot[i].key)
        ? (const char *)hash + hash->slot[i].value : NULL;
}

#ifdef __cplusplus
}
#endif

#endif
