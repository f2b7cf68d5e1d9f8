/*
 * Filter for share enumeration: it returns 0 to include a share whose kind has its bit set in
 * mask, and -1 to exclude it. A name that counts as neither USB nor SATA falls under the OTHER
 * bit.
 */
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int KIVOShareDBEnumTypeMatched(const KIVOSHARE *share, int mask)
{
    if (share == nullptr || mask < 1 || mask > 7) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const bool usb = KIVOShareIsUsb(share->szName) == 1;
    const bool sata = KIVOShareIsSata(share->szName) == 1;
    if (((mask & KIVO_SHARE_KIND_USB) && usb) || ((mask & KIVO_SHARE_KIND_SATA) && sata) ||
        ((mask & KIVO_SHARE_KIND_OTHER) && !usb && !sata))
        return 0;
    return -1;
}
