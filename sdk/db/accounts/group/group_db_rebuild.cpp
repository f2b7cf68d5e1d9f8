/*
 * Builds fresh stores from the text files under a private temporary prefix, then renames each
 * fresh file over the live one. The live stores are opened beforehand so that, once they are
 * replaced, their name store can be marked deprecated for processes still holding it.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace {

using namespace slib::accounts::group;

// The current stores, to tell other processes that they were replaced. A store that cannot be
// opened (refused or damaged) is replaced all the same.
GroupDb open_current()
{
    struct stat st {};
    // lstat is used, so a live name store that is a link still counts as present; when there is
    // none, there is nothing to mark.
    if (lstat((std::string(KIVO_GROUP_DB_PREFIX) + kNameSuffix).c_str(), &st) != 0)
        return nullptr;
    KIVOGROUPDB *old = nullptr;
    if (KIVOGroupDBOpenFile(&old, KIVO_GROUP_DB_PREFIX) < 0)
        SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBOpenFile(&pGroupDbOld) Error, SLIBError=(0x%04X)", SLIBErrorGet());
    return GroupDb(old);
}

int install_fresh(const std::string &prefix)
{
    for (const char *suffix : {kNameSuffix, kDescSuffix, kIdSuffix}) {
        const std::string from = prefix + suffix;
        const std::string to = std::string(KIVO_GROUP_DB_PREFIX) + suffix;
        if (std::rename(from.c_str(), to.c_str()) != 0)
            return slib::accounts::store_rename_failed(errno);
    }
    return 0;
}

} // namespace

extern "C" int KIVOGroupDBRebuild(void)
{
    return SLIB_NO_THROW(-1, [&] {
        // Stores a crashed rebuild left would be taken as built.
        slib::accounts::remove_abandoned_stores(KIVO_GROUP_DB_TMP_PREFIX, {kNameSuffix, kIdSuffix, kDescSuffix});
        const std::string prefix = slib::accounts::private_tmp_base(KIVO_GROUP_DB_TMP_PREFIX);
        // With no files under the prefix, KIVOGroupDBOpenFile creates the stores and fills them
        // from the text files.
        remove_store_files(prefix);
        KIVOGROUPDB *fresh_db = nullptr;
        if (KIVOGroupDBOpenFile(&fresh_db, prefix.c_str()) < 0) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        GroupDb fresh(fresh_db);
        GroupDb old = open_current();
        if (install_fresh(prefix) != 0) {
            // The fresh handle is closed before its files are removed.
            fresh.reset();
            remove_store_files(prefix);
            return -1;
        }
        if (old)
            KIVOBDbDeprecatedSet(old->pGRPName, 1);
        return 0;
    });
}
