/*
 * Returns 1 for the exact name usbbackup, or for "usbshare" in any letter case followed only by
 * digits, such as USBShare12 or a bare usbshare. Anything else, including null, gives 0.
 */
#include <strings.h>

#include <cctype>
#include <cstring>

#include <sdk/share.h>

extern "C" int KIVOShareIsUsb(const char *name)
{
    if (name == nullptr)
        return 0;
    if (std::strcmp(name, "usbbackup") == 0)
        return 1;
    static constexpr char kPrefix[] = "usbshare";
    constexpr size_t prefix_len = sizeof(kPrefix) - 1;
    if (strncasecmp(name, kPrefix, prefix_len) != 0)
        return 0;
    // The bytes after the prefix must all be digits, so usbshare1a gives 0.
    for (const char *p = name + prefix_len; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return 0;
    }
    return 1;
}
