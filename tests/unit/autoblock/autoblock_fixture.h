// Sandboxed tests of the auto-block area: the list, its policy and the FTP lists live at fixed
// paths under /etc and /usr/kivo/etc, which the sandbox makes the test's own. The event log
// and the mail are replaced by doubles that record their calls (autoblock_doubles.cpp).
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sdk/autoblock.h>
#include <sdk/error.h>

#include "sandbox_fixture.h"

namespace autoblock_test {

// One KIVOLogSet call.
struct LoggedEvent {
    int logClass;
    int severity;
    unsigned int code;
    std::vector<std::string> texts;
};

// One KIVOMailSendMessage call: the tag and every placeholder with its value.
struct SentMail {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> placeholders;
};

// Calls the doubles saw in this process.
std::vector<LoggedEvent> &events();
std::vector<SentMail> &mails();

inline constexpr const char *kList = "/etc/kivoIPs.deny";
inline constexpr const char *kInfo = "/etc/kivoinfo.conf";

inline uint32_t ip(const char *text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// One on-disk record: the time little-endian, then the address bytes.
inline std::string record(uint32_t blockedAt, const char *address)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(blockedAt >> (8 * i));
    const uint32_t raw = ip(address);
    bytes.replace(4, 4, reinterpret_cast<const char *>(&raw), 4);
    return bytes;
}

struct Entry {
    uint32_t blockedAt;
    std::string address;
    bool operator==(const Entry &) const = default;
};

inline std::vector<Entry> entries(const std::string &bytes)
{
    std::vector<Entry> out;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        uint32_t time = 0;
        for (int i = 3; i >= 0; --i)
            time = time << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        in_addr address{};
        memcpy(&address.s_addr, bytes.data() + at + 4, 4);
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address, text, sizeof(text));
        out.push_back({time, text});
    }
    return out;
}

inline uint32_t now() { return static_cast<uint32_t>(time(nullptr)); }
inline constexpr uint32_t kDay = 86400;

class AutoBlockTest : public storalis::test::SandboxFixture {
public:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped())
            return;
        policy("3", "5", "0", "no");
        sb().fake_tool("/bin/pidof", storalis::test::tool_answer("321 654\n"));
        sb().fake_tool("/bin/kill");
    }

    // /etc/kivoinfo.conf with the policy keys and one other key.
    void policy(const std::string &attempts, const std::string &minutes, const std::string &days,
                const std::string &notify)
    {
        sb().write(kInfo, "hostname=\"box\"\nautoblock_attempts=\"" + attempts + "\"\nautoblock_attempt_min=\"" +
                              minutes + "\"\nautoblock_expriedday=\"" + days + "\"\nautoblock_notify=\"" + notify +
                              "\"\n");
    }
};

} // namespace autoblock_test
