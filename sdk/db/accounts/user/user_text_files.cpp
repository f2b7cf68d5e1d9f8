/*
 * Lists the four text files with their sibling .tmp paths and file modes; the password files are
 * 0600 and the others 0644.
 */
#include "user_internal.h"

namespace slib::accounts::user {

namespace {

constexpr TextFile kFiles[kTextFileCount] = {
    {KIVO_SMBPASSWD_PATH, KIVO_SMBPASSWD_PATH ".tmp", 0600},
    {KIVO_SHADOW_PATH, KIVO_SHADOW_PATH ".tmp", 0600},
    {KIVO_PASSWD_PATH, KIVO_PASSWD_PATH ".tmp", 0644},
    {KIVO_USER_CONF_PATH, KIVO_USER_CONF_PATH ".tmp", 0644},
};

} // namespace

const TextFile &text_file(int index)
{
    return kFiles[index];
}

} // namespace slib::accounts::user
