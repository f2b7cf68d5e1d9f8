#include <sdk/error.h>
#include <sdk/net.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

/* Texts longer than the 32-byte working buffer are not addresses. */
constexpr size_t kMaxText = 31;

/* One number with base detection (decimal, 0x hexadecimal, leading-zero
 * octal). Signs, blanks and values beyond 32 bits are not numbers here. */
bool read_number(const char *&cursor, unsigned int &value)
{
    if (!std::isdigit(static_cast<unsigned char>(*cursor)))
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(cursor, &end, 0);
    if (errno == ERANGE || number > UINT32_MAX)
        return false;
    value = static_cast<unsigned int>(number);
    cursor = end;
    return true;
}

}  // namespace

extern "C" int KIVONetSepIP(const char *text, unsigned int parts[4])
{
    if (!text || !parts || std::strlen(text) > kMaxText) {
        SLIB_ERR(ERR_BAD_IP_ADDRESS);
        return 0;
    }
    const char *cursor = text;
    for (int count = 0; count < 4; ++count) {
        unsigned int value = 0;
        if (!read_number(cursor, value)) {
            SLIB_ERR(ERR_BAD_IP_ADDRESS);
            return count;
        }
        if (count == 3 && *cursor != '\0') {
            SLIB_ERR(ERR_BAD_IP_ADDRESS);
            return count;
        }
        parts[count] = value;
        if (count < 3 && *cursor++ != '.') {
            SLIB_ERR(ERR_BAD_IP_ADDRESS);
            return count + 1;
        }
    }
    return 4;
}
