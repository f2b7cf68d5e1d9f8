// Runs the real updater binary in the sandbox on a built appliance, flash and package,
// and reads back what a run leaves: exit code, progress records, message file, update
// log and system-log lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "builders.h"
#include "sandbox_fixture.h"

namespace updater_scenario {

using namespace storalis::test;

inline constexpr const char *kProgressFile = "/tmp/update.progress";
inline constexpr const char *kMessageFile = "/tmp/update.message";
inline constexpr const char *kLogFile = "/var/log/kivoupdate.log";
inline constexpr const char *kPackageDir = "/volume1/upd@te";
inline constexpr const char *kInstalledUpdater = "/volume1/upd@te/updater";

// /proc/net/dev of an appliance with eth0, eth1 and a bond over them (every counter 0).
inline const std::string kNetDev =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier "
    "compressed\n"
    "    lo:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0  "
    "        0\n"
    "  eth0:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0  "
    "        0\n"
    "  eth1:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0  "
    "        0\n"
    " bond0:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0  "
    "        0\n";

class UpdaterScenario : public SandboxFixture {
public:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Defaults every scenario starts from; a test changes what it needs before run().
        flash = normal_flash();
        package.images = model_images(false, 3000);
        fake_update_tools(sb());
    }

    // Builds the scenario, installs the updater beside the package and runs it
    // with argv (argv[0] defaults to the installed program).
    RunResult run(std::vector<std::string> args = {}, std::optional<std::string> argv0 = std::nullopt,
                  const std::string &cwd = "/")
    {
        args.insert(args.begin(), argv0.value_or(kInstalledUpdater));
        return run_command(args, cwd);
    }

    // As run(), with the whole command line given (for a wrapper that starts the updater).
    RunResult run_command(const std::vector<std::string> &argv, const std::string &cwd = "/")
    {
        build();
        install(kInstalledUpdater);
        // The progress file is a link to the program's standard output, so every
        // record it writes comes back in order.
        if (!sb().exists(kProgressFile)) {
            sb().symlink("/proc/self/fd/1", kProgressFile);
        }
        RunOptions options;
        options.cwd = cwd;
        result = sb().run(argv, options);
        return result;
    }

    void build()
    {
        if (built_) {
            return;
        }
        built_ = true;
        build_appliance(sb(), appliance);
        build_flash(sb(), flash);
        build_package(sb(), package);
    }

    void install(const std::string &path)
    {
        sb().write(path, host_file(UPDATER_PATH), 0755);
    }

    // Progress records in the order written, as "A:0" ...
    std::vector<std::string> progress() const
    {
        std::vector<std::string> records;
        std::istringstream in(result.out);
        std::string text = result.out;
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find(":      ", pos);
            if (end == std::string::npos) {
                break;
            }
            const size_t start = text.rfind(':', end - 1);
            if (start == std::string::npos || start == 0) {
                break;
            }
            records.push_back(text.substr(start - 1, end - start + 1));
            pos = end + 7;
        }
        return records;
    }

    std::string last_progress() const
    {
        const std::vector<std::string> records = progress();
        return records.empty() ? "" : records.back();
    }

    // Update log lines without their time stamps.
    std::vector<std::string> log_lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(sb_->read_if(kLogFile).value_or(""));
        for (std::string line; std::getline(in, line);) {
            const size_t tab = line.find('\t');
            lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return lines;
    }

    // Every file, link and directory of the appliance tree that the scenario
    // changed, with its size and hash (a link: its target).
    std::map<std::string, std::string> snapshot() const
    {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> entries;
        const fs::path upper = sb_->dir() / "upper";
        for (auto it = fs::recursive_directory_iterator(upper); it != fs::recursive_directory_iterator(); ++it) {
            const std::string path = "/" + it->path().lexically_relative(upper).string();
            if (it->is_symlink()) {
                entries[path] = "-> " + fs::read_symlink(it->path()).string();
            } else if (it->is_regular_file()) {
                const std::string contents = host_file(it->path().string());
                entries[path] = std::to_string(contents.size()) + " bytes, hash " +
                                std::to_string(std::hash<std::string>{}(contents));
            } else {
                entries[path] = "<dir>";
            }
        }
        return entries;
    }

    bool journal_has(const std::string &line) const
    {
        const std::vector<std::string> journal = sim_journal(*sb_);
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    }

    bool journal_mentions(const std::string &text) const
    {
        for (const std::string &line : sim_journal(*sb_)) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::string message() const { return sb_->read_if(kMessageFile).value_or(""); }

    std::vector<std::string> messages() const { return sb_->syslog_messages(); }

    std::string dump() const
    {
        std::string text = "status " + std::to_string(result.status) + "\nstdout: " + result.out + "\nstderr: " +
                           result.err + "\nsyslog:\n";
        for (const std::string &line : messages()) {
            text += "  " + line + "\n";
        }
        text += "log:\n" + sb_->read_if(kLogFile).value_or("") + "journal:\n";
        for (const std::string &line : sim_journal(*sb_)) {
            text += "  " + line + "\n";
        }
        return text;
    }

    ApplianceSetup appliance;
    FlashSetup flash;
    PackageSetup package;
    RunResult result;

private:
    bool built_ = false;
};

}  // namespace updater_scenario
