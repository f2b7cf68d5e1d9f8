// Test bodies that log or use the appliance's fixed paths run in the sandbox.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "sandbox.h"

namespace vgsmith_unit {

class Sandboxed : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char *problem = storalis::test::Sandbox::setup_problem())
            GTEST_SKIP() << "no sandbox: " << problem;
        sb_ = std::make_unique<storalis::test::Sandbox>();
        sb_->remove("/etc/lvm.conf");
    }

    // Runs body in the sandbox; its failed expectations come back with the result.
    void InSandbox(const std::function<void()> &body)
    {
        storalis::test::RunResult result = sb_->call([&] {
            body();
            return 0;
        });
        EXPECT_TRUE(result.ok()) << result;
    }

    bool Logged(const std::string &text) const
    {
        auto messages = sb_->syslog_messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(text) != std::string::npos; });
    }

    std::string Messages() const
    {
        std::string all;
        for (const std::string &m : sb_->syslog_messages())
            all += m + "\n";
        return all;
    }

    std::unique_ptr<storalis::test::Sandbox> sb_;
};

} // namespace vgsmith_unit
