// eventlog FILE: prints the records of a circular event log, oldest first, one line each:
// offset, time (UTC), severity, event code, program, user and the four texts, separated by
// tabs; tabs, line breaks, backslashes and other control bytes in a text are escaped.
#include <cstdio>
#include <ctime>
#include <string>

#include <sdk/error.h>
#include <sdk/eventlog.h>

namespace {

std::string escaped(const KIVOLOGTEXT &text)
{
    std::string out;
    for (unsigned short i = 0; i < text.length; ++i) {
        auto c = static_cast<unsigned char>(text.text[i]);
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

int print_record(const KIVOLOGRECORD *record, void *)
{
    std::time_t when = record->time;
    std::tm utc{};
    char stamp[32] = "?";
    if (gmtime_r(&when, &utc) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    std::printf("%u\t%s\t%u\t0x%08X\t%s\t%s", record->offset, stamp, record->severity, record->eventCode,
                escaped(record->program).c_str(), escaped(record->user).c_str());
    for (const KIVOLOGTEXT &text : record->text)
        std::printf("\t%s", escaped(text).c_str());
    std::printf("\n");
    return 0;
}

const char *reason(int code)
{
    switch (code) {
    case ERR_OPEN_FAILED:
        return "cannot be opened";
    case ERR_READ_FAILED:
        return "read error";
    default:
        return "not an event log, or its records do not hold";
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: eventlog FILE\n");
        return 2;
    }
    if (KIVOLogEnum(argv[1], print_record, nullptr) < 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "eventlog: %s: %s\n", argv[1], reason(SLIBErrorGet()));
        return 1;
    }
    return 0;
}
