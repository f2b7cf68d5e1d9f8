#include <cstdlib>
#include <cstring>
#include <optional>

#include <sdk/error.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" SLIBSTRLIST *SLIBSzListExpand(SLIBSTRLIST *list)
{
    if (!list) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (list->size > slib::strlist::max_size / 2) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    const uint32_t size = list->size * 2;
    // Texts that overlap or share bytes would each be copied in full: a
    // damaged list could need more than the doubled block holds.
    const std::optional<uint64_t> room = slib::strlist::copy_room(list);
    if (!room || *room > size) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *grown = static_cast<SLIBSTRLIST *>(calloc(1, size));
    if (!grown) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    slib::strlist::init(grown, size, list->sort);
    grown->count = list->count;
    // Copying item by item also drops the bytes of removed and replaced texts.
    for (uint32_t i = 0; i < list->count; ++i) {
        grown->free -= SLIB_LIST_ITEM_SIZE;
        if (slib::strlist::is_hole(list, i)) {
            grown->items[i] = grown->empty;
            continue;
        }
        const char *text = slib::strlist::item_text(list, i);
        const size_t length = *slib::strlist::text_length(list, list->items[i]);
        grown->items[i] = slib::strlist::store(grown, text, length);
        grown->free -= static_cast<uint32_t>(length + 1);
    }
    free(list);
    return grown;
}
