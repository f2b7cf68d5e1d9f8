// The event log as the mail tests see it: every append is one line of /tmp/kivolog.calls in the
// sandbox ("class|severity|code|text1|text2|text3|text4"). This definition stands in for the event
// log area's, so the tests check what the mail area hands it.
#include <sdk/eventlog.h>

#include <cstdio>

extern "C" int KIVOLogSet(int logClass, int severity, unsigned int eventCode, const char *text1, const char *text2,
                          const char *text3, const char *text4)
{
    FILE *calls = std::fopen("/tmp/kivolog.calls", "a");
    if (calls == nullptr)
        return -1;
    std::fprintf(calls, "%d|%d|0x%08X|%s|%s|%s|%s\n", logClass, severity, eventCode, text1 ? text1 : "(null)",
                 text2 ? text2 : "(null)", text3 ? text3 : "(null)", text4 ? text4 : "(null)");
    return std::fclose(calls) == 0 ? 0 : -1;
}
