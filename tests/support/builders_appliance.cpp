// The running appliance's own files, and the settings-file text they are written in.
#include "builders.h"
#include "builders_internal.h"

namespace storalis::test {

std::string key_value_text(const KeyValues& pairs) {
    std::string text;
    for (const auto& [key, value] : pairs) text += key + "=\"" + value + "\"\n";
    return text;
}

void set_key(KeyValues& pairs, std::string_view key, std::string_view value) {
    for (auto& pair : pairs) {
        if (pair.first == key) {
            pair.second = std::string(value);
            return;
        }
    }
    pairs.emplace_back(std::string(key), std::string(value));
}

KeyValues detail::version_pairs(const Release& release, const KeyValues& extra) {
    KeyValues pairs = {{"majorversion", release.major},
                       {"minorversion", release.minor},
                       {"buildphase", release.buildphase},
                       {"buildnumber", release.buildnumber}};
    for (const auto& [key, value] : extra) set_key(pairs, key, value);
    return pairs;
}

void build_appliance(Sandbox& sb, const ApplianceSpec& spec) {
    sb.write("/proc/sys/kernel/kivo_hw_version",
             spec.hw_version.value_or(spec.junior ? "KT-108-j\n" : "KT-408\n"));

    std::string version = key_value_text(detail::version_pairs(spec.release, spec.version_extra));
    sb.write("/etc.defaults/VERSION", version);
    sb.write("/etc/VERSION", version);

    KeyValues defaults = {{"unique", spec.unique}};
    for (const auto& [key, value] : spec.defaults_info) set_key(defaults, key, value);
    sb.write("/etc.defaults/kivoinfo.conf", key_value_text(defaults));
    KeyValues info = defaults;
    for (const auto& [key, value] : spec.info) set_key(info, key, value);
    sb.write("/etc/kivoinfo.conf", key_value_text(info));

    sb.write("/etc/passwd", spec.passwd);
    sb.write("/etc/shadow", spec.shadow, 0600);
    sb.write("/etc/group", spec.group);

    if (spec.initrd) {
        sb.mkdir("/initrd");
    } else if (sb.exists("/initrd")) {
        sb.remove("/initrd");
    }
    for (const auto& volume : spec.volumes) sb.mkdir(volume);
}

}  // namespace storalis::test
