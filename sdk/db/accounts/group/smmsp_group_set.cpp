#include <cstring>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

namespace {

bool arguments_fit(const char *member, const char *other, int operation)
{
    switch (operation) {
    case KIVO_SMMSP_ADD:
        return other != nullptr;
    case KIVO_SMMSP_RENAME:
        return member != nullptr && other != nullptr;
    case KIVO_SMMSP_REMOVE:
        return member != nullptr;
    default:
        return false;
    }
}

// The members of smmsp; exists tells whether the group is there.
int current_members(std::vector<std::string> &members, bool &exists)
{
    SLIBSTRLIST *raw = nullptr;
    const int rc = KIVOGroupListMember("smmsp", &raw);
    slib::Malloced<SLIBSTRLIST> list(raw);
    if (rc != 0) {
        if (SLIBErrorGet() != ERR_GROUP_MISSING) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupListMember [%s] failed. kivoerr=0x%04X", "smmsp", SLIBErrorGet());
            return -1;
        }
        members = {"smmsp"};
        exists = false;
        return 0;
    }
    exists = true;
    for (uint32_t i = 0; i < list->count; ++i)
        if (const char *name = SLIBSzListGet(list.get(), static_cast<int>(i)); name != nullptr && *name != '\0')
            members.emplace_back(name);
    return 0;
}

// True when the list changed.
bool edit(std::vector<std::string> &members, const char *member, const char *other, int operation)
{
    bool changed = operation == KIVO_SMMSP_ADD;
    for (size_t i = members.size(); i-- > 0;) {
        if (operation == KIVO_SMMSP_ADD || members[i] != member)
            continue;
        if (operation == KIVO_SMMSP_RENAME)
            members[i] = other;
        else
            members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    if (operation == KIVO_SMMSP_ADD)
        members.emplace_back(other);
    return changed;
}

} // namespace

extern "C" int KIVOSmmspGroupSet(const char *member, const char *other, int operation)
{
    return SLIB_NO_THROW(-1, [&] {
        if (!arguments_fit(member, other, operation)) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        std::vector<std::string> members;
        bool exists = false;
        if (current_members(members, exists) != 0)
            return -1;
        // A missing group is made when a member is added to it; renaming or removing someone
        // who cannot be in it is no failure.
        if (!edit(members, member, other, operation) && !exists)
            return 0;
        std::vector<const char *> array;
        for (const std::string &name : members)
            array.push_back(name.c_str());
        array.push_back(nullptr);
        KIVOGROUP *group = nullptr;
        if (KIVOGroupAlloc2(&group, "smmsp", KIVO_GID_SMMSP, array.data()) != 0)
            return -1;
        slib::Malloced<KIVOGROUP> owned(group);
        if (KIVOGroupSet(exists ? "smmsp" : nullptr, owned.get()) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupSet [%s] failed. kivoerr=0x%04X", "smmsp", SLIBErrorGet());
            return -1;
        }
        return 0;
    });
}
