// The running appliance's own files, and the settings-file text they are written in.
#include "builders.h"
#include "builders_internal.h"

namespace storalis::test {

// Values go inside the quotes exactly as given, with no escaping; {{"eth0_mtu", "1500"}} gives the
// single line eth0_mtu="1500".
std::string key_value_text(const KeyValues& pairs) {
    std::string text;
    for (const auto& [key, value] : pairs) text += key + "=\"" + value + "\"\n";
    return text;
}

// An existing key keeps its position, so overriding a value never reorders the file. Only a new
// key goes to the end. If pairs already holds a key twice, only the first copy changes.
void set_key(KeyValues& pairs, std::string_view key, std::string_view value) {
    for (auto& pair : pairs) {
        if (pair.first == key) {
            pair.second = std::string(value);
            return;
        }
    }
    pairs.emplace_back(std::string(key), std::string(value));
}

// Extras pass through set_key, so an extra named like a release key (for example "buildnumber")
// replaces that value in place instead of adding a second line.
KeyValues detail::version_pairs(const Release& release, const KeyValues& extra) {
    KeyValues pairs = {{"majorversion", release.major},
                       {"minorversion", release.minor},
                       {"buildphase", release.buildphase},
                       {"buildnumber", release.buildnumber}};
    for (const auto& [key, value] : extra) set_key(pairs, key, value);
    return pairs;
}

void build_appliance(Sandbox& sb, const ApplianceSetup& setup) {
    // An explicit hw_version wins over junior.
    sb.write("/proc/sys/kernel/kivo_hw_version",
             setup.hw_version.value_or(setup.junior ? "KT-108-j\n" : "KT-408\n"));

    std::string version = key_value_text(detail::version_pairs(setup.release, setup.version_extra));
    sb.write("/etc.defaults/VERSION", version);
    sb.write("/etc/VERSION", version);

    KeyValues defaults = {{"unique", setup.unique}};
    for (const auto& [key, value] : setup.defaults_info) set_key(defaults, key, value);
    sb.write("/etc.defaults/kivoinfo.conf", key_value_text(defaults));
    // /etc/kivoinfo.conf starts as a copy of the defaults, so it also carries "unique" and
    // defaults_info, with setup.info layered on top.
    KeyValues info = defaults;
    for (const auto& [key, value] : setup.info) set_key(info, key, value);
    sb.write("/etc/kivoinfo.conf", key_value_text(info));

    sb.write("/etc/passwd", setup.passwd);
    sb.write("/etc/shadow", setup.shadow, 0600);
    sb.write("/etc/group", setup.group);

    // With initrd off, an /initrd that is already visible (from the host or an earlier build) is
    // removed so it no longer shows.
    if (setup.initrd) {
        sb.mkdir("/initrd");
    } else if (sb.exists("/initrd")) {
        sb.remove("/initrd");
    }
    for (const auto& volume : setup.volumes) sb.mkdir(volume);
}

}  // namespace storalis::test
