/*
 * Gives a share's six texts in block order, with "" in place of any null, so that length counting
 * and packing never meet a null.
 */
#include "share_internal.h"

namespace slib::share {

std::array<const char *, kTextCount> texts_of(const KIVOSHARE &share)
{
    auto text = [](const char *t) { return t != nullptr ? t : ""; };
    return {text(share.szName),   text(share.szComment), text(share.szPath),
            text(share.szDenyList), text(share.szRWList),  text(share.szROList)};
}

} // namespace slib::share
