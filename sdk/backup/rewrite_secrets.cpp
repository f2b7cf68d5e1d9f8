#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <sdk/internal/rewrite.h>

#include "backup_internal.h"

namespace slib::backup {

namespace {

// The daemon refuses a secrets file others can read; the smmsp group lets the administrator in.
constexpr mode_t kSecretsMode = 0640;
constexpr uid_t kSecretsOwner = 0;
constexpr gid_t kSecretsGroup = 25;

bool is_line_of(std::string_view line, std::string_view name)
{
    return !name.empty() && line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':';
}

// 1 when the file changes, 0 when it stays as it is, -1 on error.
int copy_secrets(Rewrite &rewrite, std::string_view old_name, std::string_view new_name, const char *line)
{
    const std::string entry = line != nullptr ? std::string(line) + "\n" : std::string();
    bool placed = false;
    bool changed = false;
    if (rewrite.in() != nullptr) {
        LineReader reader(rewrite.in());
        std::string_view text;
        bool last_open = false;
        while (reader.next(text)) {
            if (is_line_of(text, old_name) || is_line_of(text, new_name)) {
                changed = true;
                if (!placed && (placed = true, rewrite.write(entry) != 0))
                    return -1;
                continue;
            }
            last_open = text.back() != '\n';
            if (rewrite.write(text) != 0)
                return -1;
        }
        if (reader.failed())
            return reader.finish(-1);
        if (!placed && line != nullptr && last_open && rewrite.write("\n") != 0)
            return -1;
    }
    if (!placed && line != nullptr && (changed = true, rewrite.write(entry) != 0))
        return -1;
    return changed ? 1 : 0;
}

// The temporary file gets the secrets file's owner and mode before it takes its place, so the
// secrets are never readable by others, not even for a moment.
int install_private(Rewrite &rewrite)
{
    if (rewrite.sync() != 0)
        return -1;
    const char *temp = rewrite.temp_path().c_str();
    if (chown(temp, kSecretsOwner, kSecretsGroup) != 0 || chmod(temp, kSecretsMode) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return rewrite.install();
}

} // namespace

int rewrite_secrets(std::string_view old_name, std::string_view new_name, const char *line)
{
    Rewrite rewrite;
    if (rewrite.open(KIVO_RSYNCD_SECRETS_PATH) != 0) {
        if (rewrite.open_errno() != ENOENT || line == nullptr)
            return -1;
        if (rewrite.open_new(KIVO_RSYNCD_SECRETS_PATH, kSecretsOwner, kSecretsGroup, kSecretsMode) != 0)
            return -1;
    }
    const int changed = copy_secrets(rewrite, old_name, new_name, line);
    if (changed < 0)
        return -1;
    if (changed == 0) {
        rewrite.discard();
        return chown(KIVO_RSYNCD_SECRETS_PATH, kSecretsOwner, kSecretsGroup) == 0 &&
                       chmod(KIVO_RSYNCD_SECRETS_PATH, kSecretsMode) == 0
                   ? 0
                   : (SLIB_ERR(ERR_WRITE_FAILED), -1);
    }
    return install_private(rewrite);
}

} // namespace slib::backup
