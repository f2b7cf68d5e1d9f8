// Writes the update scenarios of the VM tier into a directory of the initramfs, made by the
// same builders as the sandbox scenarios:
//   <out>/<scenario>/root/         the appliance tree (settings, accounts, package, fake tools)
//   <out>/<scenario>/layout        the flash before the update: "start size name" per partition
//   <out>/<scenario>/flash         the flash's bytes before the update, partition after partition
//   <out>/<scenario>/expect.layout the partitions the kernel and the FIS directory hold afterwards
//   <out>/<scenario>/expect.flash  the flash's bytes afterwards
//   <out>/<scenario>/expect.status the updater's exit code
// and <out>/bench/image, the benchmark's image.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "builders.h"

namespace fs = std::filesystem;
using namespace storalis::test;

namespace {

constexpr uint32_t kBlock = 65536;
constexpr size_t kBenchImage = 8'000'000;

struct Scenario {
    std::string name;
    std::map<std::string, std::string> images;  // the package's images
    std::vector<uint32_t> blocks_after;         // partition lengths after the update, in blocks
    int status = 0;
    bool config_fails = false;                  // the configuration update after the flash fails
};

void write_file(const fs::path& path, std::string_view data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The sandbox's upper layer without the overlay's own markers (whiteouts are character devices).
void copy_tree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = to / fs::relative(it->path(), from);
        if (it->is_symlink()) {
            fs::create_symlink(fs::read_symlink(it->path()), target);
        } else if (it->is_directory()) {
            fs::create_directories(target);
        } else if (it->is_regular_file()) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
            fs::permissions(target, fs::status(it->path()).permissions());
        }
    }
}

// The package's image of a partition, when it ships one.
const std::string* new_image(const std::string& partition, const std::map<std::string, std::string>& images) {
    static const std::map<std::string, std::string> kFileOf = {
        {"RedBoot", "RedBoot.msys"}, {"zImage", "zImage"}, {"rd.gz", "rd.bin"}, {"AllLib.tgz", "AllLib.tgz"}};
    const auto file = kFileOf.find(partition);
    if (file == kFileOf.end()) return nullptr;
    const auto image = images.find(file->second);
    return image == images.end() ? nullptr : &image->second;
}

// A partition's bytes afterwards: its new image padded with erased flash, or its old bytes.
std::string partition_after(const FlashSetup& flash, size_t i, const std::string& before, uint32_t blocks,
                            const std::map<std::string, std::string>& images) {
    const std::string* image = new_image(flash.partitions[i].name, images);
    std::string bytes = image ? *image : before;
    bytes.resize(size_t(blocks) * flash.erase_block, '\xff');
    return bytes;
}

std::string layout_text(const FlashSetup& flash, const std::vector<uint32_t>& blocks) {
    std::string text;
    uint32_t start = 0;
    for (size_t i = 0; i < flash.partitions.size(); ++i) {
        const uint32_t size = blocks[i] * flash.erase_block;
        text += std::to_string(start) + " " + std::to_string(size) + " " + flash.partitions[i].name + "\n";
        start += size;
    }
    return text;
}

// The FIS directory as the update leaves it: every record at its partition's new place, with
// the data length of its new image when the package has one.
std::string directory_after(const FlashSetup& flash, const Scenario& s) {
    FlashSetup after = flash;
    for (size_t i = 0; i < after.partitions.size(); ++i) after.partitions[i].blocks = s.blocks_after[i];
    const std::vector<FisRecord> before = fis_records(flash);
    std::vector<FisRecord> records = fis_records(after);
    std::string text;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string* image = new_image(records[i].name, s.images);
        records[i].data_length = image ? static_cast<uint32_t>(image->size()) : before[i].data_length;
        text += encode_fis_record(records[i]);
    }
    text.resize(size_t(s.blocks_after.back()) * flash.erase_block, '\xff');
    return text;
}

void stage(const fs::path& out, const Scenario& s) {
    const fs::path dir = out / s.name;
    const FlashSetup flash = normal_flash();
    Sandbox sb;
    build_appliance(sb, ApplianceSetup{});
    build_flash(sb, flash);
    PackageSetup package;
    package.images = s.images;
    build_package(sb, package);
    fake_update_tools(sb);
    // A directory where the migration must remove a file makes the configuration update fail.
    if (s.config_fails) sb.write("/usr/kivo/etc/manutil.conf/keep", "a directory the migration cannot remove");
    copy_tree(sb.dir() / "upper", dir / "root");
    copy_tree(sb.dir() / "dev/.storalis", dir / "root/dev/.storalis");

    std::vector<uint32_t> blocks_before;
    std::string before, after;
    for (size_t i = 0; i < flash.partitions.size(); ++i) {
        blocks_before.push_back(flash.partitions[i].blocks);
        const std::string bytes = sb.read("/dev/mtd" + std::to_string(i));
        before += bytes;
        if (s.status != 0) continue;
        const bool directory = i + 1 == flash.partitions.size();
        after += directory ? directory_after(flash, s) : partition_after(flash, i, bytes, s.blocks_after[i], s.images);
    }
    write_file(dir / "layout", layout_text(flash, blocks_before));
    write_file(dir / "flash", before);
    write_file(dir / "expect.layout", layout_text(flash, s.status == 0 ? s.blocks_after : blocks_before));
    write_file(dir / "expect.flash", s.status == 0 ? after : before);
    write_file(dir / "expect.status", std::to_string(s.status) + "\n");
}

std::vector<Scenario> scenarios() {
    const std::vector<uint32_t> unchanged = {2, 4, 6, 6, 1, 2, 1, 1};
    auto images = [](size_t kernel) {
        std::map<std::string, std::string> files = model_images(false, 3000);
        files["zImage"] = pattern("new zImage", kernel);
        files["rd.bin"] = pattern("new rd.bin", 150000);
        files["AllLib.tgz"] = pattern("new AllLib", 200000);
        return files;
    };
    // The kernel outgrew its four blocks: it takes one from rd.gz, the partition with most to spare.
    const std::vector<uint32_t> grown = {2, 5, 5, 6, 1, 2, 1, 1};
    return {
        {"fit", images(3 * kBlock + 100), unchanged, 0, false},
        {"outgrown", images(4 * kBlock + 2000), grown, 0, false},
        {"config_fails", images(4 * kBlock + 2000), grown, 17, true},
        // The guest makes the move of rd.gz fail after RedBoot and zImage were written.
        {"patch_fails", images(4 * kBlock + 2000), grown, 20, false},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vmstage DIRECTORY\n";
        return 2;
    }
    try {
        const fs::path out = argv[1];
        fs::remove_all(out);
        for (const Scenario& s : scenarios()) stage(out, s);
        write_file(out / "bench/image", pattern("bench image", kBenchImage));
    } catch (const std::exception& e) {
        std::cerr << "vmstage: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
