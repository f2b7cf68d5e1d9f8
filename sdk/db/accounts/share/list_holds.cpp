/*
 * Splits text at any of the delimiters and tells whether item is one of the pieces. An allocation
 * or split failure gives false.
 */
#include <sdk/strlist.h>
#include <sdk/strutil.h>

#include "share_internal.h"

namespace slib::share {

bool list_holds(const char *text, const char *delimiters, const char *item)
{
    SLIBSTRLIST *pieces = PslSLIBSzListAlloc(0);
    const bool holds = pieces != nullptr && SLIBStrSep(text, delimiters, &pieces) >= 0 &&
                       SLIBSzListFind(pieces, item) >= 0;
    SLIBSzListFree(pieces);
    return holds;
}

} // namespace slib::share
