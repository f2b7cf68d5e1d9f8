// Test bodies that log or use the appliance's fixed paths run in the sandbox.
#pragma once

#include <gtest/gtest.h>

#include "sandbox_fixture.h"

namespace vgsmith_unit {

class Sandboxed : public storalis::test::SandboxFixture {
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped())
            return;
        sb_->remove("/etc/lvm.conf");
    }
};

} // namespace vgsmith_unit
