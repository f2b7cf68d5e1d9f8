/*
 * Strips trailing spaces, tabs, carriage returns and line feeds in place; a null line is logged
 * and left alone.
 */
#include <cstring>

#include "mail_internal.h"

extern "C" void KIVOMailTrimTail(char *line)
{
    if (line == nullptr) {
        SLIBLog(LOG_ERR, "%s: parameter error", "KIVOMailTrimTail");
        return;
    }
    size_t length = std::strlen(line);
    while (length > 0 && std::strchr(" \t\r\n", line[length - 1]) != nullptr)
        line[--length] = '\0';
}
