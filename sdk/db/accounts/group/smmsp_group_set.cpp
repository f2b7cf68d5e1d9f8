/*
 * Edits the member list of the "smmsp" group: it adds other, renames member to other, or removes
 * member. Current members come from KIVOGroupListMember, or are just "smmsp" when that group is
 * missing. The edited list is stored with gid KIVO_GID_SMMSP through KIVOGroupSet, with "smmsp" as
 * the old name.
 */
#include <cstring>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

namespace {

bool arguments_fit(const char *member, const char *other, int operation)
{
    // Adding needs other, renaming needs both, and removing needs member; any other operation is
    // rejected.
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

int current_members(std::vector<std::string> &members)
{
    slib::Malloced<SLIBSTRLIST> list(PslSLIBSzListAlloc(512));
    if (!list) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    SLIBSTRLIST *raw = list.release();
    // The list goes to KIVOGroupListMember as a raw pointer and is owned by list again whatever rc
    // is.
    const int rc = KIVOGroupListMember("smmsp", &raw);
    list.reset(raw);
    if (rc != 0) {
        // Only a missing group is tolerated; the list then starts with "smmsp" as its one member.
        if (SLIBErrorGet() != ERR_GROUP_MISSING) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupListMember [%s] failed. kivoerr=0x%04X", "smmsp", SLIBErrorGet());
            return -1;
        }
        members = {"smmsp"};
        return 0;
    }
    for (uint32_t i = 0; i < list->count; ++i)
        if (const char *name = SLIBSzListGet(list.get(), static_cast<int>(i)); name != nullptr && *name != '\0')
            members.emplace_back(name);
    return 0;
}

void edit(std::vector<std::string> &members, const char *member, const char *other, int operation)
{
    // The walk runs from the end, so erasing at i leaves the lower indexes still to be visited in
    // place. Every matching entry is renamed or removed: removing "a" from {a, b, a} leaves {b}.
    for (size_t i = members.size(); i-- > 0;) {
        if (operation == KIVO_SMMSP_ADD || members[i] != member)
            continue;
        if (operation == KIVO_SMMSP_RENAME)
            members[i] = other;
        else
            members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // other is appended without checking whether it is already a member.
    if (operation == KIVO_SMMSP_ADD)
        members.emplace_back(other);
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
        if (current_members(members) != 0)
            return -1;
        edit(members, member, other, operation);
        std::vector<const char *> array;
        for (const std::string &name : members)
            array.push_back(name.c_str());
        // A null entry ends the member array.
        array.push_back(nullptr);
        KIVOGROUP *group = nullptr;
        if (KIVOGroupAlloc2(&group, "smmsp", KIVO_GID_SMMSP, array.data()) != 0)
            return -1;
        // The group is owned only after a successful allocation, and it is freed whether
        // KIVOGroupSet succeeds or not.
        slib::Malloced<KIVOGROUP> owned(group);
        if (KIVOGroupSet("smmsp", owned.get()) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupSet [%s] failed. kivoerr=0x%04X", "smmsp", SLIBErrorGet());
            return -1;
        }
        return 0;
    });
}
