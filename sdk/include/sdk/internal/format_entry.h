/* Entry formats given by callers ("%s=%s\n", "%s = \"%s\"\n", ...) are expanded here, never
 * handed to printf, so a format cannot read arguments it was not given. */
#ifndef SDK_INTERNAL_FORMAT_ENTRY_H
#define SDK_INTERNAL_FORMAT_ENTRY_H

#include <string>
#include <string_view>

namespace slib {

/* The format with its first "%s" replaced by first, the second by second, and "%%" by "%".
 * Callers check the format first: it holds no other conversion. */
std::string format_entry(std::string_view format, std::string_view first, std::string_view second);

} // namespace slib

#endif
