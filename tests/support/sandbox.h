// The test sandbox: runs a program (or a function of the test) as on the appliance, with every
// fixed path redirected into a scenario directory so the host's own files stay untouched.
//
// Layout of one scenario directory (a fresh tmpfs-backed directory per Sandbox):
//   upper/   the overlay's upper layer: every change the appliance's "/" sees (writes, deletions
//            as overlay whiteouts, new directories); the lower layer is the host's "/" (root file
//            system only, read-only through the overlay)
//   dev/     the appliance's /dev: null, zero, full, random, urandom and tty bound from the host,
//            "console" a plain file, "log" the system-log socket, MTD partitions as regular files,
//            and ".storalis/" with the simulator state and the fake tools' journals
//   proc/    fake /proc entries (kivo_hw_version, net/dev, mdstat, net/bonding/*); inside the
//            sandbox /proc is a tmpfs holding these files (bound, so writes persist) plus links to
//            every other entry of a real procfs mounted at /proc/.host
//   sys/     fake /sys entries, merged with a real sysfs at /sys/.host in the same way
//
// The appliance's /tmp starts empty (the host's /tmp is hidden); the rest of "/" starts as the
// host's.
//
// Appliance paths given to write/read/exists/... map as follows: /dev/... to dev/, /proc/... to
// proc/, /sys/... to sys/, everything else to upper/ (reading falls back to the host's file when
// the upper layer neither has the file nor hides it).
//
// Inside, a program runs in private mount, network and pid namespaces, chrooted into the overlay
// (as root; an ordinary user's namespace is tried, but the kernel refuses it an overlay of a "/"
// with mounts below it, and then the test program stops before its first test), with a clean
// environment:
// PATH=/usr/sbin:/usr/bin:/sbin:/bin, HOME=/root, plus STORALIS_SIM_STATE when the scenario has a
// simulator state file (kSimStatePath), plus the caller's extra variables.
//
// One Sandbox per thread of the test; the first run or call sets SIGPIPE of the test process to
// "ignore" (children get the default back), so a program that stops reading its stdin cannot kill
// the test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace storalis::test {

// Appliance path of the kernel simulator's state file; STORALIS_SIM_STATE points here when it exists.
inline constexpr std::string_view kSimStatePath = "/dev/.storalis/sim/state";

struct RunOptions {
    std::string cwd = "/";
    std::map<std::string, std::string> env;  // added to (or replacing) the clean environment
    std::string stdin_text;
    int timeout_seconds = 300;  // the whole sandbox is killed after this; status then 128+SIGKILL
};

struct RunResult {
    int status = -1;      // exit code, or 128 + signal number when the program was killed
    bool signalled = false;
    std::string out;      // standard output
    std::string err;      // standard error
    std::string report;   // call(): texts the child sent with Sandbox::report and failed assertions
    bool ok() const { return status == 0 && !signalled; }
};
std::ostream& operator<<(std::ostream& os, const RunResult& r);  // status, report, stderr

// One datagram received on the sandbox's /dev/log.
struct SyslogLine {
    int priority = -1;    // facility | severity as sent ("<pri>")
    int severity() const { return priority < 0 ? -1 : (priority & 7); }
    int facility() const { return priority < 0 ? -1 : (priority & ~7); }
    std::string tag;      // ident, without "[pid]"
    std::string message;  // text after "tag: " (or "tag[pid]: "), trailing newline removed
    std::string raw;      // the datagram as received
};

// What a fake tool answers to one call.
struct ToolReply {
    std::string out;
    std::string err;
    int exit_code = 0;
};

// A fake external tool: records the arguments of every call (argv[1..], byte for byte), then answers. Call n (counted from 1)
// answers per_call[n-1] when present, otherwise `reply`. A non-empty `shell` snippet runs instead
// of the canned answer, in /bin/sh with the tool's arguments as "$@" and the call number in
// $CALL; its exit status is the tool's.
struct FakeTool {
    ToolReply reply;
    std::vector<ToolReply> per_call;
    std::string shell;
    bool record_stdin = false;  // keep what each call reads on stdin (read to its end first)
};
// Shorthands: always the same answer; a snippet; answers per call, then `after`.
FakeTool tool_answer(std::string out, int exit_code = 0, std::string err = "");
FakeTool tool_script(std::string shell);
FakeTool tool_sequence(std::vector<ToolReply> per_call, ToolReply after = {});

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Scenario directory on the host, and the host path an appliance path maps to.
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path host_path(std::string_view appliance_path) const;

    // Files of the appliance tree. write creates missing parent directories (mode 0755).
    void write(std::string_view path, std::string_view text, mode_t mode = 0644);
    // A program at a fixed path: the file goes at path itself. A symbolic link there (the
    // host's, as a package makes /sbin/pvs -> lvm, or the scenario's) is replaced, never followed;
    // links above it (/sbin -> usr/sbin) are followed as by write.
    void install(std::string_view path, std::string_view text, mode_t mode = 0755);
    std::string read(std::string_view path) const;  // adds a test failure and returns "" if absent
    std::optional<std::string> read_if(std::string_view path) const;
    bool exists(std::string_view path) const;  // lstat-like: a dangling link exists
    void mkdir(std::string_view path, mode_t mode = 0755);
    void symlink(std::string_view target, std::string_view path);
    void chmod(std::string_view path, mode_t mode);
    void remove(std::string_view path);  // hides the host's file too (overlay whiteout)
    mode_t mode(std::string_view path) const;  // permission bits; 0 if absent

    // Runs argv[0] inside the sandbox: an appliance path (absolute, or relative to options.cwd;
    // there is no PATH search), or an absolute host path that the appliance tree does not show,
    // such as a freshly built program under the host's /tmp.
    RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

    // Forks, enters the sandbox in the child and runs fn there; status is fn's result (or 1 when
    // an assertion failed in the child). The child's failed assertions and report() texts come
    // back in RunResult::report.
    RunResult call(const std::function<int()>& fn, const RunOptions& options = {});

    // From inside call(): sends a line of text back to the test (no-op outside a sandbox child).
    static void report(std::string_view text);

    // Everything received on /dev/log so far, oldest first.
    std::vector<SyslogLine> syslog_lines() const { return syslog_; }
    std::vector<std::string> syslog_messages() const;  // just the message texts
    void clear_syslog() { syslog_.clear(); }

    // Fake external tools at fixed appliance paths ("/sbin/pvs").
    void fake_tool(std::string_view path, const FakeTool& tool = {});
    std::vector<std::vector<std::string>> tool_calls(std::string_view path) const;
    // What call n (from 1) of a tool with record_stdin read on its standard input.
    std::string tool_stdin(std::string_view path, int call) const;

    // Makes the calling process itself enter the sandbox for the rest of its life (fuzz
    // harnesses, which run every input in one process): its own mount, network, UTS and IPC
    // namespaces (not a pid namespace: its pid stays, so it can still fork), the overlay as "/".
    // The working directory stays the host's, bound at its own path, so relative paths (a
    // fuzzer's corpus and crash files) still reach the host. Nothing reads the system log: its
    // socket is removed. Root only; throws when it cannot be entered. Destroying the object
    // leaves the sandbox again and removes it.
    void enter();

    // Why sandboxes cannot be made in this test program (checked once before the tests), or null.
    static const char* setup_problem();

    // Removes the scenario directories of test programs that ended without removing them (killed
    // by a time-out, say), except those kept with STORALIS_KEEP_SANDBOX. Called once per test
    // program, before its first test.
    static void remove_abandoned_scenarios();

private:
    struct View;
    View view_of(const std::vector<std::string>& parts) const;
    std::vector<std::string> resolve(std::string_view path, bool follow_last) const;
    void make_parents(const std::vector<std::string>& parts);
    void copy_up(const std::vector<std::string>& parts);
    void make_empty_tmp();
    void open_log_socket();
    void cleanup() noexcept;
    void leave() noexcept;  // undoes enter()
    void drain_syslog();
    RunResult spawn(const std::function<int()>& fn, bool exec_mode, const RunOptions& options,
                     const std::vector<std::string>& argv);

    std::filesystem::path dir_;
    int log_fd_ = -1;  // bound datagram socket at dev/log
    int host_root_ = -1;  // the host's "/" once enter() chrooted this process
    std::vector<SyslogLine> syslog_;
};

// Parses one syslog datagram ("<pri>Mmm dd hh:mm:ss tag[pid]: message").
SyslogLine parse_syslog_datagram(std::string_view datagram);

// Splits a fake tool's journal back into argument vectors.
std::vector<std::vector<std::string>> parse_tool_journal(std::string_view journal);

}  // namespace storalis::test
