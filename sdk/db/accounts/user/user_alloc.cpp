/*
 * Copies a user record into one block: the KIVOUSER header followed by its texts, each
 * NUL-terminated, with the text pointers aimed into the block. KIVOCheckAndRealloc grows the
 * caller's block or reuses it, and every empty or null text points at the shared NUL in the
 * block's last byte.
 */
#include <cstring>
#include <functional>

#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/user.h>

namespace {

const char *text_or_empty(const char *text)
{
    return text != nullptr ? text : "";
}

// Whether a source text lies inside the block that is about to be reused.
bool inside(const KIVOUSER *block, const char *text)
{
    if (block == nullptr || text == nullptr)
        return false;
    const auto *begin = reinterpret_cast<const char *>(block);
    std::less_equal<const char *> le;
    std::less<const char *> lt;
    // std::less gives a total order even for pointers into different objects, where a plain <
    // would be unspecified.
    return le(begin, text) && lt(text, begin + block->size);
}

int user_type(const char *name)
{
    if (*name == '\0')
        return KIVO_USER_TYPE_NONE;
    return std::strchr(name, '\\') != nullptr ? KIVO_USER_TYPE_DOMAIN : KIVO_USER_TYPE_LOCAL;
}

// Copies text at *at and moves *at past its NUL; an empty text points at the block's last NUL.
char *place(char *&at, const char *text, char *empty)
{
    const size_t length = std::strlen(text);
    if (length == 0)
        return empty;
    std::memcpy(at, text, length + 1);
    char *placed = at;
    at += length + 1;
    return placed;
}

} // namespace

extern "C" int KIVOUserAlloc(KIVOUSER **user, const KIVOUSER *from)
{
    if (user == nullptr || from == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *texts[] = {text_or_empty(from->szName),        text_or_empty(from->szPassword),
                           text_or_empty(from->szDescription), text_or_empty(from->szHome),
                           text_or_empty(from->szShell),       text_or_empty(from->szMail)};
    // The extra byte is the shared empty-text NUL; for example, name "ann" and five empty texts
    // need sizeof(KIVOUSER) + 1 + 4 + 5 bytes, a byte being counted for each empty text although
    // none is copied.
    size_t need = sizeof(KIVOUSER) + 1;
    for (const char *text : texts) {
        // A text that points into *user is refused, since the realloc or the copying could move or
        // overwrite it before it is read.
        if (inside(*user, text)) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        need += std::strlen(text) + 1;
    }
    if (need > 0x7fffffff) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const KIVOUSER header = *from; // from may be the block itself
    void *block = *user;
    // allocated goes in as the current block's size and comes back as the block's size, which size
    // and the empty NUL's place follow.
    int allocated = block != nullptr ? (*user)->size : 0;
    if (KIVOCheckAndRealloc(&block, &allocated, static_cast<int>(need)) != 0) {
        *user = nullptr;
        return -1;
    }
    auto *out = static_cast<KIVOUSER *>(block);
    char *at = reinterpret_cast<char *>(out + 1);
    char *empty = reinterpret_cast<char *>(out) + allocated - 1;
    *empty = '\0';
    out->szName = place(at, texts[0], empty);
    out->szPassword = place(at, texts[1], empty);
    out->uid = header.uid;
    out->gid = header.gid;
    out->szDescription = place(at, texts[2], empty);
    out->szHome = place(at, texts[3], empty);
    out->szShell = place(at, texts[4], empty);
    out->expire = header.expire;
    out->noChange = header.noChange;
    out->szMail = place(at, texts[5], empty);
    // The type follows the name: a backslash marks a domain user, and an empty name gives none.
    out->type = user_type(texts[0]);
    out->privilege = header.privilege;
    out->size = allocated;
    *user = out;
    return 0;
}
