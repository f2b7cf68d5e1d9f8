/*
 * Builds a linked list of local users, each with uid, gid and name, under the password read lock,
 * and returns the count. The caller frees it with KIVOLocalUserInfoFree. On any failure the
 * partial list is freed, *out stays null and -1 is returned.
 */
#include <cstdlib>
#include <cstring>

#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

// A node and its own copy of the name in one block, so one free releases both.
KIVOLOCALUSERINFO *new_node(const slib::accounts::user::ListedUser &user)
{
    // calloc zeroes pNext and the byte after the name, so the copied name is NUL-ended without an
    // explicit write.
    auto *node = static_cast<KIVOLOCALUSERINFO *>(std::calloc(1, sizeof(KIVOLOCALUSERINFO) + user.name.size() + 1));
    if (node == nullptr) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    node->uid = user.uid;
    node->gid = user.gid;
    // The name lives just past the node in the same block.
    node->szName = reinterpret_cast<char *>(node + 1);
    std::memcpy(node->szName, user.name.data(), user.name.size());
    return node;
}

} // namespace

extern "C" int KIVOLocalUserInfoEnum(KIVOLOCALUSERINFO **out)
{
    using namespace slib::accounts::user;
    if (out == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    *out = nullptr;
    KIVOLOCALUSERINFO *head = nullptr;
    // tail always points at the link to fill next, so nodes are appended in walk order without
    // rescanning.
    KIVOLOCALUSERINFO **tail = &head;
    int count = 0;
    const int rc = SLIB_NO_THROW(-1, [&] {
        Lock lock;
        ReadDb db = open_for_reading(lock);
        if (!db)
            return -1;
        const int walked = walk_users(db.get(), KIVO_USER_ENUM_LOCAL, [&](const ListedUser &user) {
            *tail = new_node(user);
            // Returning false asks the walk to stop when a node cannot be allocated.
            if (*tail == nullptr)
                return false;
            tail = &(*tail)->pNext;
            ++count;
            return true;
        });
        // The store is closed before the lock is released.
        db.reset();
        // A failed lock release also fails the call, and the list is then freed.
        return walked != 0 ? -1 : lock.release();
    });
    if (rc != 0) {
        KIVOLocalUserInfoFree(head);
        return -1;
    }
    *out = head;
    return count;
}
