/*
 * Records the text files' modification times in the stores: the group file's time in the id and
 * name stores, the description file's time in the description store. The caller may pass streams
 * that are already open; a missing stream is opened by path just for the check. Returns -1 if
 * either file cannot be opened or examined, or if any store refuses its time.
 */
#include <sys/stat.h>

#include <cerrno>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

namespace {

// The modification time of the file behind stream, opened from path when no stream is given.
int modification_time(FILE *stream, const char *path, int &time)
{
    // Holds only a stream opened here; a stream the caller passes stays the caller's.
    slib::File own;
    if (stream == nullptr) {
        own.reset(std::fopen(path, "re"));
        if (!own) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        stream = own.get();
    }
    struct stat st {};
    if (fstat(fileno(stream), &st) != 0) {
        SLIB_LOG_AT(LOG_ERR, "stat [%s] failed!! errno=%d/%m", path, errno);
        SLIB_ERR(ERR_STAT_FAILED);
        return -1;
    }
    // Truncated to int, the type the store calls take.
    time = static_cast<int>(st.st_mtime);
    return 0;
}

int set_time(KIVOBDB *store, int time)
{
    if (KIVOBDbConfSyncTimeSet(store, time) == 0)
        return 0;
    SLIB_LOG_AT(LOG_ERR, "KIVOBDbConfSyncTimeSet() failed!! kivoerr=0x%04X", SLIBErrorGet());
    return -1;
}

} // namespace

extern "C" int GroupDbConfSyncTimeSet(KIVOGROUPDB *db, FILE *group, FILE *group_desc)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || db->pGRPName == nullptr || db->pGRPGID == nullptr || db->pGRPDesc == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        int group_time = 0;
        int desc_time = 0;
        if (modification_time(group, KIVO_GROUP_PATH, group_time) != 0 ||
            modification_time(group_desc, KIVO_GROUP_DESC_PATH, desc_time) != 0)
            return -1;
        if (set_time(db->pGRPGID, group_time) != 0 || set_time(db->pGRPName, group_time) != 0 ||
            set_time(db->pGRPDesc, desc_time) != 0)
            return -1;
        return 0;
    });
}
