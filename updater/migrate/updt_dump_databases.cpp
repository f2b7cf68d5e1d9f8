#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr const char *kName = "UPDTDumpDatabases";
constexpr const char *kDumpFolder = ".@pgsql_upgrade";
constexpr const char *kDatabases[] = {"photo", "download", "surveillance", "roundcubemail"};

// The folder on the volume, root's alone: the dumps hold every record of the databases, mail
// settings included. A link planted there is refused.
slib::Fd OpenDumpFolder(const char *volume)
{
    const std::string folder = std::string(volume) + "/" + kDumpFolder;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to mkdir [%s], errno=[%d/%m]", folder.c_str(), errno);
    }
    slib::Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to open [%s], errno=[%d/%m]", folder.c_str(), errno);
    } else if (fchmod(fd.get(), 0700) != 0) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to chmod [%s], errno=[%d/%m]", folder.c_str(), errno);
    }
    return fd;
}

// pg_dump writes to its standard output; the file is opened here, not by a shell redirection.
bool DumpInto(const std::vector<std::string> &argv, FILE *out)
{
    slib::RunOptions options;
    bool written = true;
    options.on_output_line = [&](std::string_view line) {
        written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
        return written;
    };
    const slib::RunResult result = slib::run_program(argv, options);
    const bool closed = std::fflush(out) == 0;
    return UPDTExecStatus(kName, slib::command_text(argv).c_str(), result.status) == 0 && written && closed;
}

// A dump that failed (a database that is not there, say) is removed, so nothing restores half of one.
void DumpDatabase(int folder, const char *database)
{
    const std::string file = std::string(database) + ".sql";
    const int fd = openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        if (fd >= 0)
            close(fd);
        UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to create [%s], errno=[%d/%m]", file.c_str(), errno);
        return;
    }
    const slib::File out(fdopen(fd, "w"));
    if (!out) {
        close(fd);
        return;
    }
    const std::vector<std::string> argv = {"/usr/kivo/pgsql/bin/pg_dump", "-C", "-o", "-U", "admin", database};
    if (!DumpInto(argv, out.get())) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to dump database [%s]", database);
        (void)unlinkat(folder, file.c_str(), 0);
    }
}

}  // namespace

extern "C" void UPDTDumpDatabases(const char *volume)
{
    if (volume == nullptr) {
        return;
    }
    SLIB_NO_THROW(0, [volume] {
        const slib::Fd folder = OpenDumpFolder(volume);
        if (folder.valid()) {
            for (const char *database : kDatabases) {
                DumpDatabase(folder.get(), database);
            }
        }
        return 0;
    });
}
