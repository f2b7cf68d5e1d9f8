/*
 * Sends an event mail in the background. KIVOMailSendMessage forks twice and returns once the
 * short-lived middle child has been reaped. The grandchild drops inherited locks, descriptors and
 * its syslog connection. send_mail then loads the settings, builds the subject and body from the
 * template, fills the SMTP record, loads the SMTP client library at run time and hands the message
 * to it. MailConf and Smtp free their contents as they leave scope.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <syslog.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sdk/conf.h>
#include <sdk/lock.h>

#include "mail_internal.h"

namespace {

// These go out as the message headers: the body is sent as unencoded 8-bit UTF-8 text.
constexpr const char kContentHeaders[] = "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n";

struct DlClose {
    void operator()(void *handle) const { dlclose(handle); }
};

/* The settings, freed at the end. */
struct MailConf {
    KIVOMAILCONF conf{};
    ~MailConf() { KIVOMailFree(&conf); }
};

/* The SMTP client library and the message record, both released at the end. */
struct Smtp {
    KIVOSMTP mail{};
    std::unique_ptr<void, DlClose> library;
    KIVOSMTPSendEmailFn send = nullptr;
    KIVOSMTPFreeFn release = nullptr;
    KIVOSMTPBase64Fn base64 = nullptr;
    // The destructor body runs before the members are destroyed, so release is called while the
    // library it comes from is still loaded.
    ~Smtp()
    {
        if (release != nullptr)
            release(&mail);
        else
            slib::mail::release_smtp(&mail);
    }
};

void detach_streams()
{
    slib::Fd null(open("/dev/null", O_RDWR | O_CLOEXEC));
    // Descriptors 0 to 2 are pointed at /dev/null; if it cannot be opened, they stay as inherited.
    for (int fd = 0; null.valid() && fd < 3; ++fd)
        dup2(null.get(), fd);
}

/* A language name only: it becomes part of the template's path. */
bool plain_name(const char *text)
{
    // Only letters, digits, "_" and "-" pass, so the value cannot put "/" or ".." into the
    // template path; an empty name is refused.
    for (const char *c = text; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-')
            return false;
    return *text != '\0';
}

std::string mail_language()
{
    // The 8-byte buffer cuts values to 7 characters; a failed, missing or refused value falls back
    // to enu.
    char lang[8] = {};
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "maillang", lang, sizeof(lang), 0) < 1 || !plain_name(lang)) {
        SLIB_LOG_AT(LOG_ERR, "Failed to get maillang, use enu instead. kivoerr=[0x%04X]", SLIBErrorGet());
        return "enu";
    }
    return lang;
}

std::string sender_name()
{
    char mailfrom[512] = {};
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_DEFAULTS_PATH, "mailfrom", mailfrom, sizeof(mailfrom), 0) < 1)
        std::snprintf(mailfrom, sizeof(mailfrom), "%s", "Storalis");
    char name[128];
    // Example: host "nas1" and mailfrom "Home" give "nas1 - Home", cut to 127 characters.
    std::snprintf(name, sizeof(name), "%s - %s", slib::mail::short_host_name().c_str(), mailfrom);
    return name;
}

bool fill(Smtp &smtp, const KIVOMAILCONF &conf, const char *override)
{
    if (KIVOMailFillSMTPStruct(&smtp.mail, &conf, sender_name().c_str(), override) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to fill SMTP struct.");
        return false;
    }
    // The fill step turns a null address into an empty one, so empty addresses are refused here,
    // before anything is sent.
    if (smtp.mail.to == nullptr || *smtp.mail.to->address == '\0') {
        SLIB_LOG_AT(LOG_ERR, "There is no to email.");
        return false;
    }
    if (smtp.mail.from == nullptr || *smtp.mail.from->address == '\0') {
        SLIB_LOG_AT(LOG_ERR, "There is no from email.");
        return false;
    }
    return true;
}

bool load(Smtp &smtp)
{
    smtp.library.reset(dlopen(KIVO_SMTP_LIBRARY, RTLD_NOW | RTLD_GLOBAL));
    if (!smtp.library) {
        SLIB_LOG_AT(LOG_ERR, "dlopen failed. (%s)\n", dlerror());
        return false;
    }
    smtp.send = reinterpret_cast<KIVOSMTPSendEmailFn>(dlsym(smtp.library.get(), "KIVOSMTPSendEmail"));
    smtp.release = reinterpret_cast<KIVOSMTPFreeFn>(dlsym(smtp.library.get(), "KIVOSMTPFreeKIVOSMTP"));
    smtp.base64 = reinterpret_cast<KIVOSMTPBase64Fn>(dlsym(smtp.library.get(), "SzBase64Encode"));
    if (smtp.send == nullptr || smtp.release == nullptr || smtp.base64 == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "dlsym failed. (%s)", dlerror());
        return false;
    }
    return true;
}

bool compose(Smtp &smtp, const char *subject, const char *body)
{
    // The subject is base64-encoded and wrapped as an RFC 2047 encoded word, so non-ASCII text
    // survives in the header.
    slib::Malloced<char> encoded(smtp.base64(subject, static_cast<int>(std::strlen(subject))));
    if (!encoded) {
        SLIB_LOG_AT(LOG_ERR, "Failed to do base64 encode on subject.");
        return false;
    }
    /* Sized to the encoded text: a cut encoded word would not decode. */
    const std::string word = "=?UTF-8?B?" + std::string(encoded.get()) + "?=";
    smtp.mail.subject = strdup(word.c_str());
    smtp.mail.body = strdup(body);
    smtp.mail.headers = strdup(kContentHeaders);
    // A failed copy throws bad_alloc, which the SLIB_NO_THROW in run_sender absorbs; the Smtp
    // destructor then frees whatever was copied.
    if (smtp.mail.subject == nullptr || smtp.mail.body == nullptr || smtp.mail.headers == nullptr)
        throw std::bad_alloc();
    return true;
}

void send_mail(const char *tag, const SLIBSTRHASH *placeholders, const char *override)
{
    MailConf settings;
    if (KIVOMailGet(&settings.conf) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to get mail setting.");
        return;
    }
    const KIVOMAILCONF &conf = settings.conf;
    // With no server or no first recipient configured, the sender does nothing at all.
    if (*conf.server == '\0' || *conf.mail1 == '\0')
        return;
    char subject[512] = {};
    char body[4096] = {};
    if (KIVOMailReadByTagAndConvert(mail_language().c_str(), tag, subject, sizeof(subject), body, sizeof(body),
                                    placeholders) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to get mail content.");
        return;
    }
    Smtp smtp;
    if (!fill(smtp, conf, override) || !load(smtp) || !compose(smtp, subject, body))
        return;
    // The send result is not checked; the error callback is passed along with the message.
    smtp.send(&smtp.mail, KIVOMailSMTPErrorCallBack);
}

/* The sender keeps nothing of the caller's: its locks, its streams, or a socket or file it has
 * open (a listening socket kept open here would outlive the caller's own close). */
void drop_inherited()
{
    SLIBFileLockCloseAll();
    closelog();
    // Every descriptor from 3 up is closed here; 0 to 2 are redirected next by detach_streams.
    close_range(3, ~0U, 0);
    detach_streams();
}

[[noreturn]] void run_sender(const char *tag, const SLIBSTRHASH *placeholders, const char *override)
{
    drop_inherited();
    SLIB_NO_THROW(0, [&] {
        send_mail(tag, placeholders, override);
        return 0;
    });
    // _exit skips the atexit handlers and stdio flushing inherited from the caller's process.
    _exit(0);
}

} // namespace

extern "C" void KIVOMailSendMessage(const char *tag, const SLIBSTRHASH *placeholders, const char *recipientOverride,
                                    int /*reserved*/)
{
    // Without a tag, no process is started.
    if (tag == nullptr || *tag == '\0')
        return;
    const pid_t child = fork();
    if (child < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to fork(). errno=[%d/%m]", errno);
        return;
    }
    if (child == 0) {
        /* The sender is a grandchild: this child ends at once and is reaped below, so the caller
         * neither waits for the mail server nor is left with a zombie. */
        const pid_t sender = fork();
        if (sender == 0)
            run_sender(tag, placeholders, recipientOverride);
        if (sender < 0)
            SLIB_LOG_AT(LOG_ERR, "Failed to fork(). errno=[%d/%m]", errno);
        // The middle child exits whether or not the second fork worked, so the caller never has to
        // reap the sender.
        _exit(0);
    }
    // Only the middle child is waited for, and the wait is retried when a signal interrupts it.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}
