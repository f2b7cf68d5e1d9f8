/*
 * Renders one share as an smb.conf section: header, user lists, comment, path, guest and browse
 * settings, ftp flags and writeable. The valid users are the read-only and read-write lists
 * joined, with duplicates removed. Every user list is wrapped in "nobody" entries. Returns -1 and
 * leaves text untouched when deduplication or the guest-type mapping fails.
 */
#include <string>

#include <sdk/error.h>
#include <sdk/share.h>

#include "share_internal.h"

namespace slib::share {

namespace {

// A user list between two "nobody" entries.
std::string nobody_list(const std::string &list)
{
    // Example: "a,b" becomes "nobody,a,b,nobody", and an empty list becomes "nobody,nobody".
    return "nobody," + list + (list.empty() ? "" : ",") + "nobody";
}

const char *yes_no(bool flag)
{
    return flag ? "yes" : "no";
}

} // namespace

int general_section_text(const KIVOSHARE &share, std::string &text)
{
    const auto texts = texts_of(share);
    // The texts follow the field order name, comment, path, deny list, read-write list, read-only
    // list.
    const std::string deny = texts[3];
    const std::string read_write = texts[4];
    const std::string read_only = texts[5];
    // Example: read-only "a" with read-write "b" gives "a,b"; if either list is empty, the other
    // is used as it stands.
    std::string valid = read_only.empty() ? read_write
                        : read_write.empty() ? read_only
                                             : read_only + "," + read_write;
    // RemoveSameUsers rewrites the buffer in place and can shorten it, so the string is cut at the
    // new terminator right after.
    if (RemoveSameUsers(valid.data()) < 0) {
        SLIB_LOG_AT(LOG_ERR, "RemoveSameUsers() failed! kivoerr=0x%04X, szUserList=[%s]", SLIBErrorGet(),
                    valid.c_str());
        return -1;
    }
    valid.resize(std::char_traits<char>::length(valid.c_str()));
    const char *guest_ok = nullptr;
    const char *writeable = nullptr;
    if (ShareFTypeSetToConf(share.fType, &guest_ok, &writeable) != 0) {
        SLIB_LOG_AT(LOG_ERR, "ShareFTypeSetToConf() failed! kivoerror=0x%04X, session[%s], fType=%d", SLIBErrorGet(),
                    texts[0], share.fType);
        return -1;
    }
    text = std::string("[") + texts[0] + "]\n";
    text += "\tinvalid users=" + nobody_list(deny) + "\n";
    text += "\tvalid users=" + nobody_list(valid) + "\n";
    text += std::string("\tcomment=\"") + texts[1] + "\"\n";
    text += std::string("\tpath=") + texts[2] + "\n";
    text += std::string("\tguest ok=") + guest_ok + "\n";
    text += std::string("\tbrowseable=") + yes_no(share.browseable != 0) + "\n";
    // Any set bit of the flag turns into "yes".
    text += std::string("\tftp disable list=") + yes_no(share.ftpFlags & KIVO_SHARE_FTP_NO_LIST) + "\n";
    text += std::string("\tftp disable modify=") + yes_no(share.ftpFlags & KIVO_SHARE_FTP_NO_MODIFY) + "\n";
    text += std::string("\tftp disable download=") + yes_no(share.ftpFlags & KIVO_SHARE_FTP_NO_DOWNLOAD) + "\n";
    text += "\tread list=" + nobody_list(read_only) + "\n";
    text += "\twrite list=" + nobody_list(read_write) + "\n";
    text += std::string("\twriteable=") + writeable + "\n";
    return 0;
}

} // namespace slib::share
