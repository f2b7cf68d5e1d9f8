// The update demo: a simulated normal-class appliance one release behind, an update package whose
// kernel image outgrew its partition, and the real updater running in the test sandbox while a
// progress bar follows /tmp/update.progress the way the appliance's web interface does.
//   storalis_demo            the update completes
//   storalis_demo rollback   every verify of the RAM disk partition fails: the flash is rolled back
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "builders.h"
#include "sandbox_fixture.h"

namespace {

using namespace storalis::test;

// Image sizes in the package below are given in multiples of this 64 KiB block.
constexpr uint32_t kBlock = 65536;
// Path inside the sandbox; the progress bar runs outside it and reads the host copy that
// sb.host_path gives.
constexpr const char *kProgress = "/tmp/update.progress";

// Only zImage is sized against the partition it must fit: 16 blocks plus 100000 bytes.
PackageSetup one_release_newer()
{
    PackageSetup package;
    package.release = {"2", "3", "GM", "500"};
    package.images = {{"RedBoot.msys", pattern("RedBoot 2.3-500", 200000)},
                      {"zImage", pattern("zImage 2.3-500", 16 * kBlock + 100000)}, // one block too many
                      {"rd.bin", pattern("rd.bin 2.3-500", 2500000)},
                      {"AllLib.tgz", pattern("AllLib 2.3-500", 8000000)}};
    package.hda1_tgz = "the system partition's archive";
    return package;
}

const char *phase_name(char letter)
{
    // An unknown letter maps to an empty text, so the bar shows only the letter and the value.
    switch (letter) {
    case 'A': return "checking the package";
    case 'P': return "writing the flash";
    case 'C': return "migrating settings";
    case 'R': return "finished";
    default: return "";
    }
}

// One progress record "L:value:", read under a shared lock as the web interface does.
bool read_progress(const std::string &path, char &letter, int &value)
{
    // The file is reopened on every poll. A missing file returns false and the caller simply polls
    // again.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The buffer is zero-filled and read is given one byte less, so the text always ends in a NUL
    // for sscanf.
    char text[32] = {};
    // LOCK_SH keeps this read from overlapping any writer that holds an exclusive flock on the
    // file.
    flock(fd, LOCK_SH);
    const ssize_t n = read(fd, text, sizeof text - 1);
    flock(fd, LOCK_UN);
    close(fd);
    // At least three bytes are needed, such as "P:5". The empty file the demo writes before the
    // run gives false. "P:37:" yields letter P and value 37.
    return n > 2 && sscanf(text, "%c:%d:", &letter, &value) == 2;
}

void draw(char letter, int value, bool tty)
{
    // The clamp only sizes the bar; the raw value is still printed, so -1 shows an empty bar next
    // to "-1".
    const int shown = value < 0 ? 0 : value > 100 ? 100 : value;
    const int width = 40;
    // Phase P fills in proportion, so value 50 gives 50*40/100 = 20 marks. C and R fill the whole
    // width, and A stays empty.
    const int filled = letter == 'P' ? shown * width / 100 : letter == 'R' || letter == 'C' ? width : 0;
    // On a terminal the leading \r redraws the same line; otherwise each change prints its own
    // line.
    std::printf("%s  [%-*s] %c %4d  %-22s%s", tty ? "\r" : "", width, std::string(size_t(filled), '#').c_str(), letter,
                value, phase_name(letter), tty ? "" : "\n");
    std::fflush(stdout);
}

// The web interface: polls the progress file until stopped, redrawing on every change.
pid_t start_progress_bar(const std::string &path)
{
    // Flushing before fork keeps pending output from being printed a second time by the child.
    std::fflush(stdout);
    const pid_t pid = fork();
    // The parent gets the child's pid back. The child never returns: it polls until
    // stop_progress_bar kills it.
    if (pid != 0)
        return pid;
    const bool tty = isatty(STDOUT_FILENO);
    char last_letter = 0;
    // -1000 differs from any plausible value, so the first record read is always drawn.
    int last_value = -1000;
    for (;;) {
        char letter = 0;
        int value = 0;
        if (read_progress(path, letter, value) && (letter != last_letter || value != last_value)) {
            draw(letter, value, tty);
            last_letter = letter;
            last_value = value;
        }
        usleep(2000);
    }
}

void stop_progress_bar(pid_t pid, const std::string &path)
{
    // The 20 ms pause is ten poll intervals, giving the child time to draw the last states before
    // SIGTERM.
    usleep(20000);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    char letter = 0;
    int value = 0;
    // The parent draws the final record itself, since the child may have been killed before it saw
    // the last write.
    if (read_progress(path, letter, value))
        draw(letter, value, isatty(STDOUT_FILENO));
    std::printf("\n");
}

void print_directory(const char *title, const std::vector<FisRecord> &records)
{
    std::printf("\n%s\n  %-16s %10s %10s %10s\n", title, "name", "flash_base", "size", "data_len");
    for (const FisRecord &r : records)
        std::printf("  %-16s 0x%08X 0x%08X 0x%08X\n", r.name.c_str(), r.flash_base, r.size, r.data_length);
}

int demo(bool rollback)
{
    if (const char *problem = Sandbox::setup_problem()) {
        std::fprintf(stderr, "demo: the sandbox cannot be set up here: %s\n", problem);
        return 1;
    }
    Sandbox sb;
    build_appliance(sb, ApplianceSetup{});
    FlashSetup flash = full_size_flash(1);
    if (rollback)
        flash.state_extra.push_back("fault corrupt op=write target=/dev/mtd2 nth=1+ offset=0x100");
    build_flash(sb, flash);
    const PackageSetup package = one_release_newer();
    const std::string package_dir = build_package(sb, package);
    fake_update_tools(sb);
    // The package's updater is replaced by the host-built one, so the real updater code runs.
    sb.write(package_dir + "/updater", host_file(UPDATER_PATH), 0755);
    // The FIS directory is the last partition.
    const std::string fis = "/dev/mtd" + std::to_string(flash.partitions.size() - 1);
    // Directory and partition bytes are captured before the run, to be compared with the state
    // afterwards.
    const std::vector<FisRecord> before = decode_fis_directory(sb.read(fis));
    std::vector<std::string> flash_before;
    for (size_t i = 0; i < flash.partitions.size(); ++i)
        flash_before.push_back(sb.read("/dev/mtd" + std::to_string(i)));

    std::printf("Storalis update demo%s: release 2.3-400 -> 2.3-500, the new kernel outgrew its partition\n",
                rollback ? " (every verify of rd.gz fails)" : "");
    std::printf("running %s/updater in the sandbox %s\n\n", package_dir.c_str(), sb.dir().c_str());
    // An empty progress file exists from the start, so the bar finds nothing to draw until the
    // updater writes its first record.
    sb.write(kProgress, "");
    const std::string progress_path = sb.host_path(kProgress).string();
    const pid_t bar = start_progress_bar(progress_path);
    RunOptions options;
    // This call blocks until the updater exits; meanwhile the forked bar draws progress.
    const RunResult result = sb.run({package_dir + "/updater"}, options);
    stop_progress_bar(bar, progress_path);

    std::printf("\nexit code: %d\n", result.status);
    print_directory("FIS directory before:", before);
    print_directory("FIS directory after:", decode_fis_directory(sb.read(fis)));
    std::printf("\nupdate log (/var/log/kivoupdate.log):\n%s", sb.read_if("/var/log/kivoupdate.log").value_or("").c_str());
    std::printf("\nflash steps in the system log:\n");
    for (const std::string &line : sb.syslog_messages()) {
        if (line.find("UPDTDoPatch") != std::string::npos || line.find("UPDTRollBack") != std::string::npos ||
            line.find("compare file") != std::string::npos)
            std::printf("  %s\n", line.c_str());
    }
    if (rollback) {
        // A bool added to a size_t counts as 0 or 1, so same ends as the number of byte-identical
        // partitions.
        size_t same = 0;
        for (size_t i = 0; i < flash_before.size(); ++i)
            same += sb.read("/dev/mtd" + std::to_string(i)) == flash_before[i];
        std::printf("\nafter the roll-back %zu of %zu partitions hold their old bytes, the FIS directory %s\n", same,
                    flash_before.size(),
                    decode_fis_directory(sb.read(fis)) == before ? "its old records" : "DIFFERENT records");
    }
    // The demo's exit code does not depend on the updater's status, which is only printed.
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string variant = argc > 1 ? argv[1] : "";
    if (!variant.empty() && variant != "rollback") {
        std::fprintf(stderr, "usage: %s [rollback]\n", argv[0]);
        return 2;
    }
    // Exceptions from the builders or the sandbox become exit code 1 with their message.
    try {
        return demo(variant == "rollback");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "demo: %s\n", e.what());
        return 1;
    }
}
