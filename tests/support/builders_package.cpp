// The unpacked update package on a data volume.
#include "builders.h"
#include "builders_internal.h"

namespace storalis::test {

std::map<std::string, std::string> model_images(bool junior, std::size_t length) {
    // The junior class ships no AllLib.tgz. Each image gets its own pattern seed, so a test can
    // tell which image landed in which partition.
    std::vector<std::string> files = {"RedBoot.msys", "zImage", "rd.bin"};
    if (!junior) files.emplace_back("AllLib.tgz");
    std::map<std::string, std::string> images;
    for (const auto& file : files) images[file] = pattern("new " + file, length);
    return images;
}

// VERSION keys come in this order: unique, the release keys, then extractsize. With with_version
// false no VERSION is written, and version_file replaces the built text entirely.
std::string build_package(Sandbox& sb, const PackageSetup& setup) {
    std::string dir = setup.volume + "/" + setup.directory;
    sb.mkdir(dir);
    if (setup.with_version) {
        KeyValues pairs = {{"unique", setup.unique}};
        for (const auto& pair : detail::version_pairs(setup.release, setup.version_extra)) {
            set_key(pairs, pair.first, pair.second);
        }
        set_key(pairs, "extractsize", setup.extractsize);
        // version_extra is applied again after extractsize, so an extra "extractsize" overrides
        // setup.extractsize.
        for (const auto& [key, value] : setup.version_extra) set_key(pairs, key, value);
        sb.write(dir + "/VERSION", setup.version_file.value_or(key_value_text(pairs)));
    }
    for (const auto& [file, contents] : setup.images) sb.write(dir + "/" + file, contents);
    if (setup.hda1_tgz) sb.write(dir + "/hda1.tgz", *setup.hda1_tgz);
    return dir;
}

void fake_update_tools(Sandbox& sb) {
    sb.fake_tool("/bin/get_key_value", tool_answer("no\n"));
    sb.fake_tool("/sbin/sfdisk", tool_answer("63 4000000 83\n"));
    sb.fake_tool("/bin/mount");
    sb.fake_tool("/usr/kivo/etc/rc.d/S20pgsql.sh");
}

}  // namespace storalis::test
