/*
 * Helpers for sandbox tests: a fixture that skips or builds a fresh Sandbox per test, and matchers
 * over that sandbox's system-log messages. Each logged_* query fetches a new copy of
 * syslog_messages(), so it sees every datagram received so far, not only those of the latest run.
 */
#include "sandbox_fixture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace storalis::test {

bool is_fn_message(const std::string& message, const std::string& function, const std::string& text) {
    // rfind at position 0 is a prefix test, so "open(" must start the message.
    if (message.rfind(function + "(", 0) != 0) return false;
    // Example: for function "open" and message "open(42): failed", close is 7, the digits between
    // are "42", and the text after "): " is "failed".
    const size_t close = message.find("): ", function.size() + 1);
    // close right after "(" means an empty line number, as in "open(): x", which does not count.
    if (close == std::string::npos || close == function.size() + 1) return false;
    for (size_t i = function.size() + 1; i < close; ++i) {
        if (!isdigit(static_cast<unsigned char>(message[i]))) return false;
    }
    return message.substr(close + 3) == text;
}

bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

std::string host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SandboxFixture::SetUp() {
    // GTEST_SKIP returns from SetUp, so a skipped test never gets sb_ made.
    if (const char* problem = Sandbox::setup_problem()) GTEST_SKIP() << "no sandbox: " << problem;
    sb_ = std::make_unique<Sandbox>();
}

void SandboxFixture::in_sandbox(const std::function<void()>& body) {
    // Since the lambda returns 0, the result fails only when an assertion failed in the child
    // (status 1) or the child was killed.
    const RunResult result = sb_->call([&] {
        body();
        return 0;
    });
    EXPECT_TRUE(result.ok()) << result;
}

bool SandboxFixture::logged(const std::string& message) const {
    return has_line(sb_->syslog_messages(), message);
}

bool SandboxFixture::logged_fn(const std::string& function, const std::string& text) const {
    const std::vector<std::string> messages = sb_->syslog_messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return is_fn_message(m, function, text); });
}

bool SandboxFixture::logged_around(const std::string& prefix, const std::string& suffix) const {
    const std::vector<std::string> messages = sb_->syslog_messages();
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
        // The size check stops prefix and suffix from sharing characters: "ab" does not match
        // prefix "ab" with suffix "b".
        return m.size() >= prefix.size() + suffix.size() && m.starts_with(prefix) && m.ends_with(suffix);
    });
}

bool SandboxFixture::logged_containing(const std::string& text) const {
    const std::vector<std::string> messages = sb_->syslog_messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

std::string SandboxFixture::all_messages() const {
    std::string text;
    for (const std::string& message : sb_->syslog_messages()) text += message + "\n";
    return text;
}

}  // namespace storalis::test
