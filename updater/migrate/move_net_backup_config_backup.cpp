#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr const char *kNetBackupDir = "/var/services/NetBackup";

// The set's @app folder, created open to all as the network backup expects; false when it
// cannot be had.
bool EnsureAppFolder(const std::string &app)
{
    struct stat st {};
    if (stat(app.c_str(), &st) == 0) {
        return true;
    }
    if (errno != ENOENT) {
        SLIBLog(LOG_ERR, "%s:%d Failed to stat [%s], errno=[%d/%m]", UPDT_SOURCE, __LINE__, app.c_str(), errno);
        return false;
    }
    if (mkdir(app.c_str(), 0777) != 0) {
        SLIBLog(LOG_ERR, "%s:%d Failed to mkdir!! szPath=[%s], errno=[%d/%m]", UPDT_SOURCE, __LINE__, app.c_str(),
                errno);
        return false;
    }
    // mkdir is narrowed by the umask.
    if (chmod(app.c_str(), 0777) != 0) {
        SLIBLog(LOG_ERR, "%s:%d Failed to chmod!! szPath=[%s], errno=[%d/%m]", UPDT_SOURCE, __LINE__, app.c_str(),
                errno);
    }
    return true;
}

// Set names come from the disk: they reach mv as plain arguments, never through a shell.
void MoveConfigBackup(const char *set)
{
    const std::string folder = std::string(kNetBackupDir) + "/" + set;
    const std::string file = folder + "/configbackup.dss";
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
        return;
    }
    const std::string app = folder + "/@app";
    if (!EnsureAppFolder(app)) {
        return;
    }
    const std::string target = app + "/configbackup.dss";
    const char *const argv[] = {"/bin/mv", file.c_str(), target.c_str(), nullptr};
    (void)UPDTExecuteArgv(argv);
}

}  // namespace

extern "C" void MoveNetBackupConfigBackup(void)
{
    SLIB_NO_THROW(0, [] {
        const slib::Dir dir(opendir(kNetBackupDir));
        if (!dir) {
            return 0;
        }
        while (const dirent *entry = readdir(dir.get())) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                MoveConfigBackup(entry->d_name);
            }
        }
        return 0;
    });
}
