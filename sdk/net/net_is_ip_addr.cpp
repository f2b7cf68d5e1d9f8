/*
 * Returns 1 for text of four parts whose first part is 1 to 223 except 127 and whose last part is
 * at most 254; otherwise returns 0.
 */
#include <sdk/error.h>
#include <sdk/net.h>

extern "C" int KIVONetIsIPAddr(const char *text)
{
    unsigned int parts[4] = {};
    if (KIVONetSepIP(text, parts) != 4)
        return 0;
    bool usable = parts[0] >= 1 && parts[0] <= 223 && parts[0] != 127 && parts[1] <= 255 && parts[2] <= 255 &&
                  parts[3] <= 254;
    if (!usable) {
        SLIB_ERR(ERR_BAD_IP_ADDRESS);
        return 0;
    }
    return 1;
}
