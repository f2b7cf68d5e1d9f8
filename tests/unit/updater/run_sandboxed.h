// Runs updater functions inside the sandbox, where /tmp, /etc, /var/log and the
// fake tools are the scenario's own and the system log is captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sandbox.h"

namespace updater_test {

class SandboxedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *problem = storalis::test::Sandbox::setup_problem()) {
            GTEST_SKIP() << "no sandbox: " << problem;
        }
        sb_ = std::make_unique<storalis::test::Sandbox>();
    }

    storalis::test::Sandbox &sb() { return *sb_; }

    // Runs body in the sandbox; its failed expectations come back here.
    void in_sandbox(const std::function<void()> &body)
    {
        const storalis::test::RunResult result = sb_->call([&] {
            body();
            return 0;
        });
        EXPECT_TRUE(result.ok()) << result;
    }

    bool logged(const std::string &message) const
    {
        const std::vector<std::string> messages = sb_->syslog_messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    // A logged message that begins with prefix and ends with suffix (the middle
    // holds a source line number).
    bool logged_around(const std::string &prefix, const std::string &suffix) const
    {
        for (const std::string &message : sb_->syslog_messages()) {
            if (message.size() >= prefix.size() + suffix.size() && message.starts_with(prefix) &&
                message.ends_with(suffix)) {
                return true;
            }
        }
        return false;
    }

    std::string all_messages() const
    {
        std::string text;
        for (const std::string &message : sb_->syslog_messages()) {
            text += message + "\n";
        }
        return text;
    }

private:
    std::unique_ptr<storalis::test::Sandbox> sb_;
};

}  // namespace updater_test
