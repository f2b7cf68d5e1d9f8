/*
 * Reads the port names of the bond named in a record from the first line of its sysfs slaves file.
 * The caller must pass an existing list, which SLIBStrTok fills with the tokens of that line,
 * split at spaces, tabs and newlines.
 */
#include <sdk/error.h>
#include <sdk/net.h>
#include <sdk/strutil.h>

#include <string>

#include "net_internal.h"

extern "C" int KIVONetLinkAggrPhyGet(const KIVOLINKAGGR *record, SLIBSTRLIST **list)
{
    if (!record || !list || !*list || !slib::net::valid_ifname(slib::net::field_text(record->name))) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string path = "/sys/class/net/" + std::string(slib::net::field_text(record->name)) + "/bonding/slaves";
        std::string line;
        if (slib::net::read_first_line(path.c_str(), line) < 0)
            return -1;
        return SLIBStrTok(line.c_str(), " \t\n", list);
    });
}
