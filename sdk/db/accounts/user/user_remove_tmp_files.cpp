/*
 * Deletes the temporary versions of the four text files. A file already gone counts as success,
 * and every file is still tried after a failure, which makes the result -1.
 */
#include <unistd.h>

#include <cerrno>
#include <string>

#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

using slib::accounts::user::kTextFileCount;
using slib::accounts::user::text_file;
using slib::accounts::user::TextFile;

extern "C" int KIVOUserRemoveTmpFiles(void)
{
    int result = 0;
    for (int i = 0; i < kTextFileCount; ++i) {
        const TextFile &file = text_file(i);
        if (unlink(file.temp) != 0 && errno != ENOENT) {
            SLIB_ERR(ERR_TEMP_REMOVE_FAILED);
            SLIB_LOG_AT(LOG_ERR, "remove %s file failed!", file.temp);
            result = -1;
        }
    }
    return result;
}
