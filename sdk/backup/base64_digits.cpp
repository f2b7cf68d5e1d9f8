/*
 * The Base64 alphabet, indexed by six-bit value; the terminating NUL makes 65 bytes.
 */
#include "backup_internal.h"

namespace slib::backup {

const char kBase64Digits[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace slib::backup
