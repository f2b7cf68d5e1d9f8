/*
 * Builds a KIVOGROUP in one growable block: the header, a null-ended array of member pointers,
 * then the name and member texts, with each pointer aiming inside the same block. Empty and
 * "nobody" members are dropped before sizing. The caller's block in *out is reused or grown
 * through KIVOCheckAndRealloc, and its capacity is kept in the header for the next call, so the
 * name and members may not point into it.
 */
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/internal/toolkit.h>

namespace {

bool inside(const KIVOGROUP *block, const char *text)
{
    const auto *begin = reinterpret_cast<const char *>(block);
    return text >= begin && text < begin + block->capacity;
}

// The members a record keeps: not empty and not "nobody".
std::vector<const char *> kept_members(const char *const *members)
{
    std::vector<const char *> kept;
    for (; *members != nullptr; ++members)
        if (**members != '\0' && std::strcmp(*members, "nobody") != 0)
            kept.push_back(*members);
    return kept;
}

// A null block holds nothing, so any input passes; otherwise a name or member lying inside the old
// block is refused, since growing and rewriting the block would overwrite it.
bool refers_into(const KIVOGROUP *block, const char *name, const char *const *members)
{
    if (block == nullptr)
        return false;
    if (inside(block, name))
        return true;
    for (; *members != nullptr; ++members)
        if (inside(block, *members))
            return true;
    return false;
}

// Header, pointer array and texts, sized on this machine's pointers.
size_t block_size(const char *name, const std::vector<const char *> &members)
{
    // For name "staff" and members "ann" and "bo": the header, three pointer slots, then 6 + 4 + 3
    // text bytes.
    size_t size = sizeof(KIVOGROUP) + (members.size() + 1) * sizeof(char *) + std::strlen(name) + 1;
    for (const char *member : members)
        size += std::strlen(member) + 1;
    return size;
}

char *put_text(char *at, const char *text)
{
    const size_t length = std::strlen(text) + 1;
    std::memcpy(at, text, length);
    return at + length;
}

void lay_out(KIVOGROUP *group, int capacity, const char *name, int gid, const std::vector<const char *> &members)
{
    auto **slots = reinterpret_cast<char **>(group + 1);
    char *text = reinterpret_cast<char *>(slots + members.size() + 1);
    group->szName = text;
    text = put_text(text, name);
    for (size_t i = 0; i < members.size(); ++i) {
        slots[i] = text;
        text = put_text(text, members[i]);
    }
    slots[members.size()] = nullptr;
    group->pszMember = slots;
    group->gid = gid;
    // A backslash in the name marks a domain group; any other name is local.
    group->type = std::strchr(name, '\\') != nullptr ? KIVO_GROUP_TYPE_DOMAIN : KIVO_GROUP_TYPE_LOCAL;
    group->capacity = capacity;
}

} // namespace

extern "C" int KIVOGroupAlloc2(KIVOGROUP **out, const char *name, int gid, const char *const *members)
{
    return SLIB_NO_THROW(-1, [&] {
        if (out == nullptr || name == nullptr || members == nullptr || refers_into(*out, name, members)) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        const std::vector<const char *> kept = kept_members(members);
        const size_t need = block_size(name, kept);
        // capacity is an int, so a size beyond INT_MAX cannot be requested.
        if (need > INT_MAX) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        void *block = *out;
        int capacity = *out != nullptr ? (*out)->capacity : 0;
        const int rc = KIVOCheckAndRealloc(&block, &capacity, static_cast<int>(need));
        *out = static_cast<KIVOGROUP *>(block);
        if (rc != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOCheckAndRealloc failed. kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        lay_out(*out, capacity, name, gid, kept);
        return 0;
    });
}
