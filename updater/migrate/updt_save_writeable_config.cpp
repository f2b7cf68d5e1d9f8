#include <glob.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr const char *kName = "UPDTUpdateConfig";
constexpr const char *kSourcePatterns[] = {"/writeable/configs/*", "/writeable/logs/*"};

int RemoveOld(const char *path)
{
    if (UPDTRemoveFile(path) == 0) {
        return 0;
    }
    const int err = errno;
    UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to remove %s, errno=(%d)[%s]", path, err,
            strerror(err));
    return -1;
}

// As the shell would expand them: sorted, and a pattern that matches
// nothing stays as it is (so cp reports it).
std::vector<std::string> ExpandSources()
{
    std::vector<std::string> sources;
    for (const char *pattern : kSourcePatterns) {
        glob_t found {};
        if (glob(pattern, GLOB_NOCHECK, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; ++i) {
                sources.emplace_back(found.gl_pathv[i]);
            }
        } else {
            sources.emplace_back(pattern);
        }
        globfree(&found);
    }
    return sources;
}

int RunLogged(const std::vector<std::string> &args)
{
    std::vector<const char *> argv;
    std::string shown;
    for (const std::string &arg : args) {
        argv.push_back(arg.c_str());
        shown += shown.empty() ? "" : " ";
        shown += arg;
    }
    argv.push_back(nullptr);
    if (UPDTExecuteArgv(argv.data()) == 0) {
        return 0;
    }
    const int err = errno;
    UPDT_LOG_AT_AS(kName, LOG_ERR, "Failed to execute szCmd=[%s], errno=(%d)[%s]", shown.c_str(), err, strerror(err));
    return -1;
}

}  // namespace

// The volume comes from the command line: mkdir and cp get it as an argument,
// and the wild cards are expanded here instead of by a shell.
extern "C" int UPDTSaveWriteableConfig(const char *volume)
{
    if (volume == nullptr) {
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        int result = 0;
        result |= RemoveOld("/etc/rc");
        result |= RemoveOld("/etc/fstab");
        const std::string target = std::string(volume) + "/s@vedconfig";
        result |= RunLogged({"/bin/mkdir", "-p", target});
        std::vector<std::string> copy = {"/bin/cp", "-a"};
        for (std::string &source : ExpandSources()) {
            copy.push_back(std::move(source));
        }
        copy.push_back(target);
        result |= RunLogged(copy);
        return result == 0 ? 0 : -1;
    });
}
