// The harnesses run the library's error paths many thousand times a second: their log messages
// go nowhere, rather than to the host's system log.
#include <stdarg.h>
#include <syslog.h>

extern "C" {

void vsyslog(int, const char *, va_list) {}

void syslog(int, const char *, ...) {}

void __vsyslog_chk(int, int, const char *, va_list) {}

void __syslog_chk(int, int, const char *, ...) {}

}
