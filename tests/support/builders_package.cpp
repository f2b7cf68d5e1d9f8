// The unpacked update package on a data volume.
#include "builders.h"
#include "builders_internal.h"

namespace storalis::test {

std::map<std::string, std::string> model_images(bool junior, std::size_t length) {
    std::vector<std::string> files = {"RedBoot.msys", "zImage", "rd.bin"};
    if (!junior) files.emplace_back("AllLib.tgz");
    std::map<std::string, std::string> images;
    for (const auto& file : files) images[file] = pattern("new " + file, length);
    return images;
}

std::string build_package(Sandbox& sb, const PackageSpec& spec) {
    std::string dir = spec.volume + "/" + spec.directory;
    sb.mkdir(dir);
    if (spec.with_version) {
        KeyValues pairs = {{"unique", spec.unique}};
        for (const auto& pair : detail::version_pairs(spec.release, spec.version_extra)) {
            set_key(pairs, pair.first, pair.second);
        }
        set_key(pairs, "extractsize", spec.extractsize);
        for (const auto& [key, value] : spec.version_extra) set_key(pairs, key, value);
        sb.write(dir + "/VERSION", spec.version_file.value_or(key_value_text(pairs)));
    }
    for (const auto& [file, contents] : spec.images) sb.write(dir + "/" + file, contents);
    if (spec.hda1_tgz) sb.write(dir + "/hda1.tgz", *spec.hda1_tgz);
    return dir;
}

void fake_update_tools(Sandbox& sb) {
    sb.fake_tool("/bin/get_key_value", tool_answer("no\n"));
    sb.fake_tool("/sbin/sfdisk", tool_answer("63 4000000 83\n"));
    sb.fake_tool("/bin/mount");
    sb.fake_tool("/usr/kivo/etc/rc.d/S20pgsql.sh");
}

}  // namespace storalis::test
