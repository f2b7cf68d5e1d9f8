/* Pieces shared by the network interface functions. */
#ifndef SDK_NET_INTERNAL_H
#define SDK_NET_INTERNAL_H

#include <sdk/net.h>

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sdk/internal/toolkit.h>

namespace slib::net {

inline constexpr const char kProcNetDev[] = "/proc/net/dev";
inline constexpr const char kScriptsDir[] = "/etc/sysconfig/network-scripts/";
inline constexpr const char kIfcfgPrefix[] = "/etc/sysconfig/network-scripts/ifcfg-";
/* Interfaces remembered from one read of /proc/net/dev; the appliance has a handful. */
inline constexpr size_t kMaxInterfaceNames = 64;

/* A name the kernel could give an interface: 1-15 characters, not "." or
 * "..", no "/", ":" or white space. Names that come from files and records
 * build file paths, so nothing else is let through. */
SLIB_HIDDEN bool valid_ifname(std::string_view name) noexcept;

/* The text of a fixed 16-byte name field, which may lack its terminator. */
inline std::string_view field_text(const char (&field)[KIVO_NET_IFNAME_MAX]) noexcept
{
    return std::string_view(field, strnlen(field, sizeof(field)));
}

/* An MTU text: decimal digits only, 1 up to INT_MAX. */
SLIB_HIDDEN bool parse_mtu(const char *text, int &mtu) noexcept;

/* Interface names of a /proc/net/dev style file, in file order (at most
 * kMaxInterfaceNames; malformed lines and unusable names are skipped).
 * 0, or -1 with 0x0900 (open) or 0x0A00 (read). */
SLIB_HIDDEN int read_interface_names(const char *path, std::vector<std::string> &names);

/* The first line of a file without its line end: 0, or -1 with 0x0900 or 0x0A00. */
SLIB_HIDDEN int read_first_line(const char *path, std::string &line);

/* Bonding mode (KIVO_BOND_MODE_*) of the driver's mode text; 0 when unknown. */
SLIB_HIDDEN int bond_mode_from_text(std::string_view text) noexcept;
/* BONDING_OPTS value of a mode 1-3, with its double quotes; NULL otherwise. */
SLIB_HIDDEN const char *bond_opts_of_mode(int mode) noexcept;
/* 1 when the bonding driver's status file shows no 802.3ad partner (or
 * cannot be read), 0 when a partner answered. */
SLIB_HIDDEN int bond_no_partner(const char *status_path);

/* "/etc/sysconfig/network-scripts/ifcfg-<name>". */
SLIB_HIDDEN std::string ifcfg_path(std::string_view name);

/* Runs /bin/cp or /bin/mv with "-f" and two paths, without a shell: the exit status or -1. */
SLIB_HIDDEN int run_file_tool(const char *tool, const std::string &from, const std::string &to);

/* One bonding change over the interface files. Every file is copied to
 * "<file>.saved" before its first change; rollback() puts back every file
 * touched so far (and removes files that did not exist), commit() drops the
 * copies. Both leave the transaction empty. */
class SLIB_HIDDEN IfcfgTransaction {
public:
    IfcfgTransaction() = default;
    IfcfgTransaction(const IfcfgTransaction &) = delete;
    IfcfgTransaction &operator=(const IfcfgTransaction &) = delete;

    /* Before changing path: 0, or -1 (0x2A00) when an existing file could not be copied. */
    int backup(const std::string &path);
    void rollback();
    void commit();

private:
    struct Touched {
        std::string path;
        bool existed;
    };
    std::vector<Touched> touched_;
};

/* True when an interface file's BOOTPROTO is "static" or "dhcp" (any case). */
SLIB_HIDDEN bool keeps_bootproto(const std::string &path);
/* Sets and removes keys of an interface file ("%s=%s\n"); with
 * default_bootproto, BOOTPROTO becomes "dhcp" unless keeps_bootproto. 0 or -1. */
SLIB_HIDDEN int set_ifcfg_keys(const std::string &path,
                               std::initializer_list<std::pair<const char *, const char *>> set,
                               std::initializer_list<const char *> remove, bool default_bootproto);
/* Name, slave count and slave names usable in file paths. */
SLIB_HIDDEN bool record_valid(const KIVOLINKAGGR &record) noexcept;

/* Adds the slaves named by the bond's live slaves file (none when it cannot
 * be read): 0, or -1 when one cannot be added. */
SLIB_HIDDEN int add_live_slaves(KIVOLINKAGGR &record);

/* The steps of a bonding change. */
SLIB_HIDDEN int LinkAggrPortConfSet(IfcfgTransaction &tx, const char *port, int enslave, const KIVOLINKAGGR *master);
SLIB_HIDDEN int LinkAggrBondAdd(IfcfgTransaction &tx, const KIVOLINKAGGR *record);
SLIB_HIDDEN int LinkAggrBondRemove(IfcfgTransaction &tx, const KIVOLINKAGGR *record);

}  // namespace slib::net

#endif
