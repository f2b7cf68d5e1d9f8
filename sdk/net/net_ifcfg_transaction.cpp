/*
 * Keeps the undo log for a bonding change. Before a file is first changed it is copied aside;
 * rollback restores those copies and commit discards them.
 */
#include <sdk/error.h>
#include <sdk/proc.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "net_internal.h"

namespace slib::net {

// The paths come from interface names read from files and records: the
// tools get them as arguments, never through a shell.
int run_file_tool(const char *tool, const std::string &from, const std::string &to)
{
    return SLIBProcExec(tool, "-f", from.c_str(), to.c_str(), nullptr);
}

int IfcfgTransaction::backup(const std::string &path)
{
    auto same = [&path](const Touched &t) { return t.path == path; };
    // A second backup of the same path keeps the first copy, which holds the file as it was before
    // any change.
    if (std::any_of(touched_.begin(), touched_.end(), same))
        return 0;
    struct stat st {};
    bool existed = lstat(path.c_str(), &st) == 0;
    if (existed && run_file_tool("/bin/cp", path, path + ".saved") != 0) {
        SLIB_ERR(ERR_EXEC_FAILED);
        return -1;
    }
    touched_.push_back({path, existed});
    return 0;
}

void IfcfgTransaction::rollback()
{
    // Undoing in reverse order puts back the last change first; failures of the tools and of
    // unlink are not checked.
    for (auto it = touched_.rbegin(); it != touched_.rend(); ++it) {
        if (it->existed)
            run_file_tool("/bin/mv", it->path + ".saved", it->path);
        else
            unlink(it->path.c_str());
    }
    touched_.clear();
}

void IfcfgTransaction::commit()
{
    for (const Touched &t : touched_)
        if (t.existed)
            unlink((t.path + ".saved").c_str());
    touched_.clear();
}

}  // namespace slib::net
