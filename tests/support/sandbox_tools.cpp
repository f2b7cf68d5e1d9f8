// Fake external tools: small shell scripts at the tools' fixed paths that journal their
// arguments and answer as the scenario says.
#include <charconv>
#include <stdexcept>

#include "sandbox.h"
#include "sandbox_internal.h"

namespace storalis::test {

namespace {

// One journal per tool path, named after the path.
std::string tool_id(std::string_view path) {
    // Slashes and spaces become underscores, so "/usr/sbin/tool x" becomes "_usr_sbin_tool_x".
    std::string id;
    for (char c : path) id += (c == '/' || c == ' ') ? '_' : c;
    return id;
}

// Every journal file of a tool starts with this base, for example base.calls, base.count,
// base.default.rc and base.3.out.
std::string journal_base(std::string_view path) {
    return std::string(detail::kToolDir) + "/" + tool_id(path);
}

// Every argument as "<byte count>:<bytes>\n", after "<argument count>\n", so any byte survives.
constexpr std::string_view kScript = R"(#!/bin/sh
# Fake tool of a test scenario.
LC_ALL=C
J='@JOURNAL@'
CALL=1
if [ -f "$J.count" ]; then read CALL < "$J.count"; CALL=$((CALL + 1)); fi
echo "$CALL" > "$J.count"
{
    printf '%s\n' "$#"
    for a in "$@"; do printf '%s:%s\n' "${#a}" "$a"; done
} >> "$J.calls"
export CALL
if [ -f "$J.stdin" ]; then /bin/cat > "$J.$CALL.in"; fi
if [ -f "$J.sh" ]; then . "$J.sh"; exit $?; fi
R="$J.$CALL"
[ -f "$R.rc" ] || R="$J.default"
/bin/cat "$R.out"
/bin/cat "$R.err" >&2
read RC < "$R.rc"
exit "$RC"
)";

void write_reply(Sandbox& sb, const std::string& base, const ToolReply& reply) {
    sb.write(base + ".out", reply.out);
    sb.write(base + ".err", reply.err);
    sb.write(base + ".rc", std::to_string(reply.exit_code) + "\n");
}

}  // namespace

FakeTool tool_answer(std::string out, int exit_code, std::string err) {
    FakeTool tool;
    tool.reply = {std::move(out), std::move(err), exit_code};
    return tool;
}

FakeTool tool_script(std::string shell) {
    FakeTool tool;
    tool.shell = std::move(shell);
    return tool;
}

FakeTool tool_sequence(std::vector<ToolReply> per_call, ToolReply after) {
    FakeTool tool;
    tool.reply = std::move(after);
    tool.per_call = std::move(per_call);
    return tool;
}

void Sandbox::fake_tool(std::string_view path, const FakeTool& tool) {
    std::string base = journal_base(path);
    std::string script(kScript);
    // 9 is the length of "@JOURNAL@", which occurs once in kScript.
    script.replace(script.find("@JOURNAL@"), 9, base);
    install(path, script);
    // Old journal files are removed, so a tool faked again starts counting calls from 1 and does
    // not reuse earlier arguments, stdin or script.
    for (const char* suffix : {".count", ".calls", ".sh", ".stdin"}) {
        if (exists(base + suffix)) remove(base + suffix);
    }
    // Per-call replies are removed from 1 upward until the first number that has no .rc file.
    for (int n = 1; exists(base + "." + std::to_string(n) + ".rc"); ++n) {
        for (const char* suffix : {".out", ".err", ".rc"}) remove(base + "." + std::to_string(n) + suffix);
    }
    for (int n = 1; exists(base + "." + std::to_string(n) + ".in"); ++n) remove(base + "." + std::to_string(n) + ".in");
    // The script falls back to the default reply for any call number without its own .rc file, so
    // sequence entry i answers call i + 1.
    write_reply(*this, base + ".default", tool.reply);
    for (size_t i = 0; i < tool.per_call.size(); ++i) {
        write_reply(*this, base + "." + std::to_string(i + 1), tool.per_call[i]);
    }
    // When a .sh file exists, the script sources it and exits with its status, so no stored reply
    // is printed.
    if (!tool.shell.empty()) write(base + ".sh", tool.shell);
    // The empty file only marks the tool, so each call's stdin is saved as base.N.in.
    if (tool.record_stdin) write(base + ".stdin", "");
}

std::string Sandbox::tool_stdin(std::string_view path, int call) const {
    // A call that recorded no stdin, or never happened, gives "".
    return read_if(journal_base(path) + "." + std::to_string(call) + ".in").value_or("");
}

std::vector<std::vector<std::string>> Sandbox::tool_calls(std::string_view path) const {
    auto journal = read_if(journal_base(path) + ".calls");
    return journal ? parse_tool_journal(*journal) : std::vector<std::vector<std::string>>{};
}

// For example "2\n3:abc\n0:\n" gives one call with the arguments "abc" and "". Because each
// argument is read by its byte count, a newline or colon inside an argument is taken as data.
std::vector<std::vector<std::string>> parse_tool_journal(std::string_view journal) {
    auto number = [&](char end) {
        size_t stop = journal.find(end);
        size_t value = 0;
        // The number must cover every byte before the separator, so an empty or non-numeric count
        // throws.
        if (stop == std::string_view::npos ||
            std::from_chars(journal.data(), journal.data() + stop, value).ptr != journal.data() + stop) {
            throw std::runtime_error("malformed tool journal");
        }
        journal.remove_prefix(stop + 1);
        return value;
    };
    std::vector<std::vector<std::string>> calls;
    while (!journal.empty()) {
        size_t count = number('\n');
        std::vector<std::string> args;
        for (size_t i = 0; i < count; ++i) {
            size_t length = number(':');
            // After the counted bytes there must be a newline; if it is missing, the journal is
            // cut short or out of step, and reading throws.
            if (journal.size() < length + 1 || journal[length] != '\n') {
                throw std::runtime_error("malformed tool journal");
            }
            args.emplace_back(journal.substr(0, length));
            journal.remove_prefix(length + 1);
        }
        calls.push_back(std::move(args));
    }
    return calls;
}

}  // namespace storalis::test
