#include <ctime>
#include <cstring>

#include "smtp_internal.h"

namespace kivosmtp {

namespace {

/* The text with every line end turned into a blank: a header keeps to its one line. */
std::string one_line(const char *text)
{
    std::string line(text != nullptr ? text : "");
    for (char &c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

std::string date_header()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    char text[64] = {};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S %z", &local);
    return "Date: " + std::string(text) + "\r\n";
}

/* The display name as an encoded word, so that no character of it can end the header. */
std::string from_header(const KIVOSMTPADDR &from)
{
    std::string header = "From: ";
    if (from.name != nullptr && *from.name != '\0')
        header += "=?UTF-8?B?" + base64(one_line(from.name)) + "?= ";
    return header + "<" + from.address + ">\r\n";
}

std::string to_header(const KIVOSMTPADDR *to)
{
    std::string header = "To: ";
    for (const KIVOSMTPADDR *node = to; node != nullptr; node = node->next)
        header += std::string(node != to ? ", " : "") + "<" + node->address + ">";
    return header + "\r\n";
}

/* "Name: value" with a name of printable characters; anything else is not a header line. */
bool header_line(const std::string &line)
{
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos)
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (line[i] <= ' ' || line[i] > '~')
            return false;
    return true;
}

/* The caller's extra lines, each one header; a carriage return never ends one. */
std::string extra_headers(const char *headers)
{
    std::string out;
    std::string line;
    for (const char *c = headers != nullptr ? headers : ""; ; ++c) {
        if (*c == '\n' || *c == '\0') {
            if (header_line(line))
                out += line + "\r\n";
            line.clear();
            if (*c == '\0')
                break;
        } else if (*c != '\r') {
            line += *c;
        }
    }
    return out;
}

std::string crlf_body(const char *body)
{
    std::string out;
    for (const char *c = body != nullptr ? body : ""; *c != '\0'; ++c) {
        if (*c == '\r')
            continue;
        if (*c == '\n')
            out += '\r';
        out += *c;
    }
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)
        out += "\r\n";
    return out;
}

} // namespace

bool plain_address(const char *text)
{
    if (text == nullptr || *text == '\0')
        return false;
    for (const char *c = text; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7f || std::strchr("<>,;\"()", *c) != nullptr)
            return false;
    return true;
}

std::string message_text(const KIVOSMTP &mail)
{
    if (mail.from == nullptr || !plain_address(mail.from->address))
        return {};
    for (const KIVOSMTPADDR *node = mail.to; node != nullptr; node = node->next)
        if (!plain_address(node->address))
            return {};
    return date_header() + from_header(*mail.from) + to_header(mail.to) + "Subject: " + one_line(mail.subject) +
           "\r\nMIME-Version: 1.0\r\n" + extra_headers(mail.headers) + "\r\n" + crlf_body(mail.body);
}

} // namespace kivosmtp
