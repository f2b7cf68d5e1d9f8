// The system-log datagrams that programs in the sandbox send to /dev/log.
#include <sys/socket.h>

#include <array>
#include <cctype>
#include <cerrno>

#include "sandbox.h"

namespace storalis::test {

namespace {

// "Mmm dd hh:mm:ss " as the C library's syslog writes it.
bool is_timestamp(std::string_view text) {
    // Checks the fixed 16-byte layout "Mmm dd hh:mm:ss ", where a day below 10 has a space in
    // place of its first digit, as in "Jan  5 10:00:00 ".
    if (text.size() < 16) return false;
    auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])) != 0; };
    return std::isalpha(static_cast<unsigned char>(text[0])) && text[3] == ' ' &&
           (text[4] == ' ' || digit(4)) && digit(5) && text[6] == ' ' && digit(7) && digit(8) &&
           text[9] == ':' && digit(10) && digit(11) && text[12] == ':' && digit(13) &&
           digit(14) && text[15] == ' ';
}

}  // namespace

// Splits one datagram into priority, tag and message, keeping the whole text in raw; for example
// "<13>Jan  5 10:00:00 prog[42]: hello\n" gives priority 13, tag "prog" and message "hello".
SyslogLine parse_syslog_datagram(std::string_view datagram) {
    SyslogLine line;
    line.raw = std::string(datagram);
    std::string_view rest = datagram;
    if (rest.size() > 2 && rest[0] == '<') {
        size_t close = rest.find('>');
        // Only one to three characters may sit between '<' and '>', so "<191>" (close at 4) is
        // accepted and "<1234>" is not.
        if (close != std::string_view::npos && close > 1 && close <= 4) {
            int pri = 0;
            bool digits = true;
            for (char c : rest.substr(1, close - 1)) {
                if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
                // Non-digits still feed the sum, but the digits flag then discards it, so priority
                // stays unset.
                pri = pri * 10 + (c - '0');
            }
            if (digits) {
                line.priority = pri;
                rest.remove_prefix(close + 1);
            }
        }
    }
    // priority is set only by a valid prefix above; while it is still negative the text is not
    // treated as a syslog line.
    if (line.priority < 0) {  // not a syslog datagram: keep it whole
        line.message = line.raw;
        return line;
    }
    // A missing timestamp is allowed; the tag then starts right after the priority.
    if (is_timestamp(rest)) rest.remove_prefix(16);
    size_t colon = rest.find(": ");
    if (colon != std::string_view::npos) {
        std::string_view tag = rest.substr(0, colon);
        // A trailing "[pid]" is cut from the tag, so "prog[42]" is stored as "prog".
        if (!tag.empty() && tag.back() == ']') {
            size_t open = tag.rfind('[');
            if (open != std::string_view::npos) tag = tag.substr(0, open);
        }
        line.tag = std::string(tag);
        rest.remove_prefix(colon + 2);
    }
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    line.message = std::string(rest);
    return line;
}

// Reads every datagram already queued without blocking; spawn calls it while the sandbox runs and
// once more after the bridge process is reaped, so late datagrams are not lost.
void Sandbox::drain_syslog() {
    if (log_fd_ < 0) return;
    std::array<char, 65536> datagram;
    for (;;) {
        ssize_t n = ::recv(log_fd_, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN, meaning the queue is empty, ends the loop, as does any other error.
        if (n < 0) return;
        syslog_.push_back(parse_syslog_datagram(std::string_view(datagram.data(), static_cast<size_t>(n))));
    }
}

std::vector<std::string> Sandbox::syslog_messages() const {
    std::vector<std::string> messages;
    for (const auto& line : syslog_) messages.push_back(line.message);
    return messages;
}

}  // namespace storalis::test
