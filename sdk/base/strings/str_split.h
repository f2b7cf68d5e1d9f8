#ifndef SDK_BASE_STR_SPLIT_H
#define SDK_BASE_STR_SPLIT_H

#include <sdk/internal/toolkit.h>
#include <sdk/strlist.h>

namespace slib::str {

using OwnedText = Malloced<char>;

/* A private copy of text to cut up; NULL with 0x0200 set at the caller's
 * source name and line when memory runs out. */
SLIB_HIDDEN OwnedText copy_text(const char *text, const char *file, int line);

/* Cuts a copy of text with next (strsep or the variant that skips empty
 * tokens) and pushes every token onto *out: their number, or -1. */
using NextToken = char *(*)(char **cursor, const char *delimiters);
SLIB_HIDDEN int push_tokens(const char *text, const char *delimiters,
                                                      SLIBSTRLIST **out, NextToken next,
                                                      const char *file, int line);

} // namespace slib::str

#endif
