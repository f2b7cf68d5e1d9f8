#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include <sdk/conf.h>

#include "log_internal.h"

using namespace slib::events;

namespace {

// The size setting as the C library's atoi reads it, kept within an int.
int parse_limit(const char *text)
{
    long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The size limit of the class; the log is shrunk to it when a setting names it. False when the
// missing settings file cannot be created.
bool class_limit(const LogClass &cls, int logClass, int &limit)
{
    const int shrinkClass = logClass == 2 ? 1 : logClass;
    struct stat st;
    if (stat(KIVO_LOG_CONF_PATH, &st) != 0) {
        if (KIVOLogSetLogConf() != 0)
            return false;
        limit = cls.default_size;
        KIVOLogChangeSize(limit, shrinkClass);
        return true;
    }
    char size[11];
    if (SLIBFileGetKeyValue(KIVO_LOG_CONF_PATH, cls.size_key, size, sizeof size, 0) <= 0) {
        limit = cls.default_size;
        return true;
    }
    limit = parse_limit(size);
    KIVOLogChangeSize(limit, shrinkClass);
    return true;
}

std::string class_file(const LogClass &cls)
{
    char file[32];
    if (SLIBFileGetKeyValue(KIVO_LOG_CONF_PATH, cls.file_key, file, sizeof file, 0) <= 0)
        return cls.default_file;
    return file;
}

std::string stored_text(const char *text)
{
    if (text == nullptr)
        return {};
    return *text == '\0' ? std::string(" ") : std::string(text);
}

} // namespace

extern "C" int KIVOLogSet(int logClass, int severity, unsigned int eventCode, const char *text1, const char *text2,
                          const char *text3, const char *text4)
{
    const LogClass *cls = log_class(logClass);
    if (cls == nullptr) {
        if (logClass < 1 || logClass > 8)
            SLIB_LOG_AT(LOG_ERR, "logclass error!");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // An event is often logged between a failure and its caller reading the error code: a
    // logged event leaves that code as it found it.
    const int code = SLIBErrorGet();
    const char *file = SLIBErrorFileGet();
    const int line = SLIBErrorLineGet();
    const int result = SLIB_NO_THROW(-1, [&] {
        int limit = 0;
        if (!class_limit(*cls, logClass, limit))
            return -1;
        std::string path = class_file(*cls);
        EventFields fields{static_cast<uint16_t>(severity),
                           static_cast<uint32_t>(std::time(nullptr)),
                           eventCode,
                           program_invocation_short_name,
                           log_user_name(),
                           {stored_text(text1), stored_text(text2), stored_text(text3), stored_text(text4)}};
        std::vector<unsigned char> record = encode_record(fields);
        if (record.empty()) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            SLIB_LOG_AT(LOG_ERR, "event 0x%08X longer than a log record", eventCode);
            return -1;
        }
        return append_record(path.c_str(), limit, record);
    });
    if (result == 0)
        SLIBErrorSet(code, file, line);
    return result;
}
