/* Helpers shared by the files of the mail area. */
#ifndef SDK_MAIL_INTERNAL_H
#define SDK_MAIL_INTERNAL_H

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/mail.h>

#include <string>

/* syslog(LOG_ERR, "%s (%d) <text>", name, line, ...): the mail area's message prefix, under the
 * public function's name (each file gives it once as kLogName). */
#define MAIL_LOG(fmt, ...) SLIBLog(LOG_ERR, "%s (%d) " fmt, kLogName, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

namespace slib::mail {

/* The host name up to its first blank, ".", tab or line end. */
SLIB_HIDDEN std::string short_host_name();

/* Replaces every placeholder of the caller's hash (may be NULL) and the library's own in the
 * working file; 0 or -1. */
SLIB_HIDDEN int fill_placeholders(const char *path, const SLIBSTRHASH *caller);

/* Frees the texts and address nodes of a message record (the SMTP client library's own free is
 * used when it could be loaded). */
SLIB_HIDDEN void release_smtp(KIVOSMTP *mail);

/* Frees the string hash when it goes out of scope. */
struct HashFree {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};
using Hash = std::unique_ptr<SLIBSTRHASH, HashFree>;

} // namespace slib::mail

#endif
