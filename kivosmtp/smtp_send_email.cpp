/*
 * Sends one message over SMTP with libcurl. KIVOSMTPSendEmail calls send, which checks the server
 * name and builds the message text. It then sets up an easy handle with the URL, sender,
 * recipients and a read callback that feeds the text, and performs the transfer. The handle and
 * recipient list are held in unique_ptrs, so they are released on every return or throw, and an
 * allocation failure anywhere becomes "Out of memory". Any failure reaches the caller as a text
 * through on_error.
 */
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "smtp_internal.h"

namespace {

constexpr int kImplicitTlsPort = 465;
constexpr long kConnectSeconds = 30;
/* A server that stops answering does not hold the sending process for ever. */
constexpr long kTransferSeconds = 300;

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Curl = std::unique_ptr<CURL, CurlFree>;
using List = std::unique_ptr<curl_slist, ListFree>;

// The text is held by reference and must outlive the transfer; sent is how many of its bytes curl
// has taken so far.
struct Upload {
    const std::string &text;
    size_t sent = 0;
};

// Each call copies as much of the rest as curl's buffer holds, and returning 0 ends the upload: a
// 1000-byte text with a 640-byte buffer goes as 640, then 360, then 0.
size_t read_upload(char *buffer, size_t size, size_t count, void *context)
{
    auto *upload = static_cast<Upload *>(context);
    const size_t chunk = std::min(size * count, upload->text.size() - upload->sent);
    std::memcpy(buffer, upload->text.data() + upload->sent, chunk);
    upload->sent += chunk;
    return chunk;
}

bool host_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

/* A host name or address literal: nothing that could change the URL. */
bool plain_host(const char *host)
{
    if (host == nullptr || *host == '\0')
        return false;
    for (const char *c = host; *c != '\0'; ++c)
        if (!host_char(*c) && *c != '_' && *c != ':')
            return false;
    return true;
}

/* The name the client greets with: this host's name up to anything that could end the command
 * ("localhost" when nothing is left). */
std::string greeting_name()
{
    char name[256] = {};
    // One byte is kept back so the zeroed buffer stays terminated even if the name is cut.
    gethostname(name, sizeof(name) - 1);
    size_t length = 0;
    while (name[length] != '\0' && host_char(name[length]))
        ++length;
    return length > 0 ? std::string(name, length) : "localhost";
}

std::string server_url(const KIVOSMTP &mail)
{
    const bool literal6 = std::strchr(mail.server, ':') != nullptr;
    const int port = mail.port > 0 ? mail.port : 25;
    const char *scheme = mail.ssl && port == kImplicitTlsPort ? "smtps://" : "smtp://";
    return scheme + (literal6 ? "[" + std::string(mail.server) + "]" : std::string(mail.server)) + ":" +
           std::to_string(port) + "/" + greeting_name();
}

List recipients(const KIVOSMTPADDR *to)
{
    List list;
    for (const KIVOSMTPADDR *node = to; node != nullptr; node = node->next) {
        curl_slist *grown = curl_slist_append(list.get(), ("<" + std::string(node->address) + ">").c_str());
        if (grown == nullptr)
            throw std::bad_alloc();
        // curl_slist_append returns the old head for a non-empty list, so the pointer is released
        // first; otherwise reset would free the very list it then holds.
        list.release();
        list.reset(grown);
    }
    return list;
}

void set_session(CURL *curl, const KIVOSMTP &mail, const std::string &url)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only the two SMTP schemes may run, whatever the URL says.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferSeconds);
    // With ssl set, the transfer fails rather than going on without TLS.
    if (mail.ssl)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (mail.auth) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, mail.user != nullptr ? mail.user : "");
        curl_easy_setopt(curl, CURLOPT_PASSWORD, mail.pass != nullptr ? mail.pass : "");
    }
}

std::string failure_text(CURLcode code, const char *detail)
{
    std::string text = curl_easy_strerror(code);
    if (*detail != '\0')
        text += std::string(": ") + detail;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/* Sends the message; "" when the server took it, else the reason. */
std::string send(const KIVOSMTP &mail)
{
    if (!plain_host(mail.server))
        return "Bad SMTP server name";
    const std::string text = kivosmtp::message_text(mail);
    if (text.empty() || mail.to == nullptr)
        return "Bad mail address";
    Curl curl(curl_easy_init());
    if (!curl)
        return "Failed to start the SMTP session";
    const std::string url = server_url(mail);
    const std::string from = "<" + std::string(mail.from->address) + ">";
    List to = recipients(mail.to);
    Upload upload{text};
    // Zeroed so it reads as empty when curl stores no detail; it and upload live until perform
    // returns.
    char detail[CURL_ERROR_SIZE] = {};
    set_session(curl.get(), mail, url);
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, to.get());
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(curl.get());
    return code == CURLE_OK ? std::string() : failure_text(code, detail);
}

} // namespace

extern "C" int KIVOSMTPSendEmail(KIVOSMTP *mail, KIVOSMTPErrorFn on_error)
{
    std::string failure;
    try {
        failure = mail != nullptr ? send(*mail) : "Bad parameter";
    } catch (const std::bad_alloc &) {
        failure = "Out of memory";
    }
    if (failure.empty())
        return 0;
    if (on_error != nullptr)
        on_error(failure.c_str());
    return -1;
}
