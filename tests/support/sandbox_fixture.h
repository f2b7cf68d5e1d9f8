// A test fixture that gives every test a fresh sandbox and looks up its system-log messages, and
// small helpers that the unit, scenario and benchmark programs share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sandbox.h"

namespace storalis::test {

// Whether message is "<function>(<line>): <text>" for some line number.
bool is_fn_message(const std::string& message, const std::string& function, const std::string& text);

// Whether lines holds wanted as a whole line.
bool has_line(const std::vector<std::string>& lines, const std::string& wanted);

// Contents of a file of the host (a built program, say); "" when unreadable.
std::string host_file(const std::string& path);

// Base of the tests that need a sandbox: skips the test with the reason when sandboxes cannot be
// made here, otherwise each test starts with a fresh one. A fixture that extends SetUp calls this
// one first and returns when IsSkipped().
class SandboxFixture : public ::testing::Test {
public:
    void SetUp() override;

    Sandbox& sb() { return *sb_; }
    const Sandbox& sb() const { return *sb_; }

    // Runs body in the sandbox; its failed expectations come back and fail the test.
    void in_sandbox(const std::function<void()>& body);

    // System-log messages so far: one that equals message; one "<function>(<line>): <text>";
    // one "<prefix><anything><suffix>"; one that contains text.
    bool logged(const std::string& message) const;
    bool logged_fn(const std::string& function, const std::string& text) const;
    bool logged_around(const std::string& prefix, const std::string& suffix) const;
    bool logged_containing(const std::string& text) const;
    // Every message so far, each followed by a newline (for failure output).
    std::string all_messages() const;

protected:
    std::unique_ptr<Sandbox> sb_;
};

}  // namespace storalis::test
