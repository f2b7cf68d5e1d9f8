/* Conversions and case keys shared by the Unicode functions and by the
 * case-insensitive string list. Each returns 0 or an ERR_* code and never
 * sets the error state itself: the public function that calls it does. */
#ifndef SDK_UNICODE_UNICODE_TEXT_H
#define SDK_UNICODE_UNICODE_TEXT_H

#include <string>
#include <string_view>

namespace slib::unicode {

int to_utf16(std::string_view text, std::u16string &out);
int to_utf8(std::u16string_view text, std::string &out);
/* Full upper-case mapping in the current locale. */
int to_upper(std::u16string_view text, std::u16string &out);

/* The result of a text function handed to the caller: the length is always
 * returned; the bytes (and a NUL) are copied only when length < size. */
int copy_result(std::string_view result, char *out, int size);

/* Ordering key of the case-insensitive comparison: the collation key of the
 * upper-cased text. Texts that cannot be converted (not UTF-8) get no
 * collation key and order after every convertible text, by their bytes, so
 * that sorting always sees one consistent order. */
struct CaselessKey {
    bool converted = false;
    std::string bytes;
};
CaselessKey caseless_key(const char *text);
int compare_keys(const CaselessKey &a, const CaselessKey &b);

} // namespace slib::unicode

#endif
