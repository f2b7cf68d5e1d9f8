/*
 * Moves each temporary text file over its real file in text_file order, skipping any that is
 * absent. It stops at the first other failure, leaving the files before it already replaced.
 */
#include <cerrno>
#include <cstdio>

#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

using slib::accounts::user::kTextFileCount;
using slib::accounts::user::text_file;
using slib::accounts::user::TextFile;

extern "C" int KIVOUserRenameTmpFiles(void)
{
    for (int i = 0; i < kTextFileCount; ++i) {
        const TextFile &file = text_file(i);
        if (std::rename(file.temp, file.path) != 0 && errno != ENOENT) {
            SLIB_ERR(ERR_RENAME_FAILED);
            SLIB_LOG_AT(LOG_ERR, "rename %s file failed!", file.temp);
            return -1;
        }
    }
    return 0;
}
