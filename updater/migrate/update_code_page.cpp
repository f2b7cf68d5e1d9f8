/*
 * Rewrites a kivoinfo key that holds a code page number so that it holds a language tag instead.
 * The number is read, looked up in a fixed table and the tag is written back under the same key; a
 * failed write is only logged.
 */
#include <cstdlib>

#include <sdk/conf.h>

#include "run/run.h"

namespace {

struct CodePage {
    long number;
    const char *language;
};

constexpr CodePage kCodePages[] = {
    {852, "plk"}, {866, "rus"}, {932, "jpn"}, {936, "chs"}, {949, "krn"}, {950, "cht"}, {1254, "trk"},
};

const char *language_of(long number)
{
    for (const CodePage &page : kCodePages) {
        if (page.number == number)
            return page.language;
    }
    // Any number not in the table becomes "enu", including the default 850 and the 0 that strtol
    // returns for non-numeric text.
    return "enu";
}

} // namespace

extern "C" void UpdateCodePage(const char *key)
{
    if (key == nullptr)
        return;
    char value[8] = "";
    // Missing, unreadable or longer than a code page: the old default, 850.
    const long number = SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, key, value, sizeof(value), 0) > 0
                            ? strtol(value, nullptr, 10)
                            : 850;
    const char *language = language_of(number);
    if (KIVOINFOSetKeyValue(key, language) != 0)
        SLIBLog(LOG_ERR, "%s (%d) Failed to set key [%s] to value [%s]", UPDT_SOURCE, __LINE__, key, language);
}
