#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sdk/conf.h>

#include "backup_internal.h"

namespace slib::backup {

namespace {

// 1 when the set exists (its entries are in hash), 0 when it is new, -1 on error.
int read_old_section(const char *path, const char *old_name, Hash &hash)
{
    if (old_name == nullptr || *old_name == '\0')
        return 0;
    const int read = with_block(hash, [&](SLIBSTRHASH **raw) { return SLIBFileGetSection(path, old_name, raw); });
    return read < 0 ? -1 : (read > 0 ? 1 : 0);
}

int create_empty(const SetFile &file)
{
    struct stat st;
    if (stat(file.path, &st) == 0)
        return 0;
    if (errno != ENOENT) {
        SLIB_LOG_AT(LOG_ERR, "Failed to stat file [%s], errno=[%d/%m]", file.path, errno);
        SLIB_ERR(ERR_STAT_FAILED);
        return -1;
    }
    const Fd fd(open(file.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file.create_mode));
    if (!fd.valid()) {
        SLIB_LOG_AT(LOG_ERR, "Failed to open file [%s], errno=[%d/%m]", file.path, errno);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    return 0;
}

int add_section(const SetFile &file, const char *name, Hash &hash)
{
    if (create_empty(file) != 0)
        return -1;
    if (ErrSLIBFileAddSection(file.path, name, hash.get(), SLIB_SECTION_ENTRY_FORMAT) < 1) {
        SLIB_LOG_AT(LOG_ERR, "ErrSLIBFileAddSection() failed!! szFile=[%s], section=[%s], errno=[0x%04X]", file.path,
                    name, SLIBErrorGet());
        return -1;
    }
    return 0;
}

// 1 when the file has a set of that name, 0 when not, -1 when it cannot be read.
int has_set(const char *path, const char *name)
{
    List names(PslSLIBSzListAlloc(512));
    if (!names) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (with_block(names, [&](SLIBSTRLIST **raw) { return SLIBFileEnumSection(path, raw); }) < 0)
        return -1;
    return SLIBSzListFind(names.get(), name) >= 0 ? 1 : 0;
}

int replace_section(const SetFile &file, const char *old_name, const char *name, Hash &hash)
{
    // A rename onto another set's name would leave two sets of one name.
    if (std::strcmp(old_name, name) != 0) {
        const int taken = has_set(file.path, name);
        if (taken != 0) {
            if (taken > 0)
                SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    if (ErrSLIBFileSetSection(file.path, old_name, name, hash.get(), SLIB_SECTION_ENTRY_FORMAT) < 0) {
        SLIB_LOG_AT(LOG_ERR,
                    "ErrSLIBFileSetSection() failed!! szFile=[%s], old_section=[%s], new_section=[%s], errno=[0x%04X]",
                    file.path, old_name, name, SLIBErrorGet());
        return -1;
    }
    return 0;
}

} // namespace

int write_set_section(const SetFile &file, const char *old_name, const char *name,
                      const std::function<int(SLIBSTRHASH **)> &put_fields)
{
    // A name the reader would cut is refused: the set could not be found again under it.
    if (name == nullptr || *name == '\0' || std::strlen(name) >= kSetNameSize) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    Hash hash(SLIBSzHashAlloc(static_cast<int>(kHashSize)));
    if (!hash) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    const int exists = read_old_section(file.path, old_name, hash);
    if (exists < 0 || with_block(hash, put_fields) < 0)
        return -1;
    return exists ? replace_section(file, old_name, name, hash) : add_section(file, name, hash);
}

} // namespace slib::backup
