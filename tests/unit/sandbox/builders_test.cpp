// The builders write what an appliance, its flash and an update package hold.
#include "builders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace storalis::test;

// set_key replaces the value of a key that is already there, in its place, and appends a new key
// at the end, so the text keeps insertion order. Each pair becomes key="value" on its own line,
// with spaces kept inside the quotes, and an empty list gives empty text rather than a lone
// newline.
TEST(Builders, KeyValueText) {
    KeyValues pairs = {{"unique", "kivotech"}, {"empty", ""}};
    set_key(pairs, "empty", "now");
    set_key(pairs, "added", "a b");
    EXPECT_EQ(key_value_text(pairs), "unique=\"kivotech\"\nempty=\"now\"\nadded=\"a b\"\n");
    EXPECT_EQ(key_value_text({}), "");
}

// The junior flag alone picks the hardware version written to the fake proc entry. Each case
// checks it twice: through the harness's own read, and through cat run inside, so the entry must
// be visible to processes and not only to the test.
TEST(Builders, ApplianceOfEachClass) {
    struct Case {
        bool junior;
        const char* hw_version;
    } cases[] = {{false, "KT-408\n"}, {true, "KT-108-j\n"}};
    for (const auto& c : cases) {
        Sandbox sb;
        ApplianceSetup setup;
        setup.junior = c.junior;
        build_appliance(sb, setup);
        // Both expected strings end in a newline, so the builder writes the version as one full
        // line.
        EXPECT_EQ(sb.read("/proc/sys/kernel/kivo_hw_version"), c.hw_version);
        auto r = sb.run({"/bin/cat", "/proc/sys/kernel/kivo_hw_version"});
        EXPECT_EQ(r.out, c.hw_version) << r;
    }
}

// Worked example: the version text starts with the release defaults (major 2, minor 3, phase GM),
// buildnumber is overridden to 261, and version_extra is appended after it. The /etc.defaults copy
// and the /etc copy are identical.
TEST(Builders, ApplianceFiles) {
    Sandbox sb;
    ApplianceSetup setup;
    setup.release.buildnumber = "261";
    setup.version_extra = {{"productversion", "2.3"}};
    setup.defaults_info = {{"supportMTU", "yes"}};
    setup.info = {{"eth0_mtu", "9000"}};
    setup.volumes = {"/volume1", "/volume2"};
    build_appliance(sb, setup);

    const std::string version = "majorversion=\"2\"\nminorversion=\"3\"\nbuildphase=\"GM\"\n"
                                "buildnumber=\"261\"\nproductversion=\"2.3\"\n";
    EXPECT_EQ(sb.read("/etc.defaults/VERSION"), version);
    EXPECT_EQ(sb.read("/etc/VERSION"), version);
    // The defaults file holds the unique key followed by defaults_info, while the /etc copy holds
    // the same lines plus info. A key given in info therefore lands only in /etc.
    EXPECT_EQ(sb.read("/etc.defaults/kivoinfo.conf"), "unique=\"kivotech_arm_x7k2_1hd\"\nsupportMTU=\"yes\"\n");
    EXPECT_EQ(sb.read("/etc/kivoinfo.conf"),
              "unique=\"kivotech_arm_x7k2_1hd\"\nsupportMTU=\"yes\"\neth0_mtu=\"9000\"\n");
    EXPECT_EQ(sb.read("/etc/passwd"), setup.passwd);
    EXPECT_EQ(sb.read("/etc/group"), setup.group);
    // Only the mode is checked here; passwd and group are compared byte for byte with the setup's
    // own text.
    EXPECT_EQ(sb.mode("/etc/shadow"), 0600u);
    EXPECT_TRUE(sb.exists("/initrd"));
    EXPECT_TRUE(sb.exists("/volume2"));
    // grep -c counts the lines of shadow that hold a colon. With the default setup, three such
    // lines are expected.
    auto r = sb.run({"/bin/sh", "-c", "test -d /initrd && test -d /volume1 && grep -c : /etc/shadow"});
    EXPECT_EQ(r.out, "3\n") << r;
}

// ApplianceFiles finds /initrd with the default setup, so turning initrd off is what drops it. The
// shell check confirms the absence is also seen from inside.
TEST(Builders, ApplianceWithoutInitrd) {
    Sandbox sb;
    ApplianceSetup setup;
    setup.initrd = false;
    build_appliance(sb, setup);
    EXPECT_FALSE(sb.exists("/initrd"));
    EXPECT_TRUE(sb.run({"/bin/sh", "-c", "test ! -e /initrd"}).ok());
}

// Expected layout: a 16-byte name padded with zeros, then five 32-bit little-endian fields at
// 0x10, 0x14, 0x18, 0x1C and 0x20, in the order given to FisRecord, then zeros up to 256 bytes.
// For example, 0x11223344 is stored as 44 33 22 11.
TEST(Builders, FisRecordLayout) {
    FisRecord record{"RedBoot Config", 0x11223344, 0x55667788, 0x00020000, 0x99AABBCC, 0x0000ABCD};
    std::string bytes = encode_fis_record(record);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("RedBoot Config\0\0", 16));
    EXPECT_EQ(bytes.substr(0x10, 4), "\x44\x33\x22\x11");
    EXPECT_EQ(bytes.substr(0x14, 4), "\x88\x77\x66\x55");
    EXPECT_EQ(bytes.substr(0x18, 4), std::string("\x00\x00\x02\x00", 4));
    EXPECT_EQ(bytes.substr(0x1C, 4), "\xCC\xBB\xAA\x99");
    EXPECT_EQ(bytes.substr(0x20, 4), std::string("\xCD\xAB\x00\x00", 4));
    EXPECT_EQ(bytes.substr(0x24), std::string(256 - 0x24, '\0'));

    // A name longer than 15 characters is cut to 15, which leaves room for a zero in the 16-byte
    // field: "a-name-longer-than-15" decodes as "a-name-longer-t". Records laid end to end decode
    // in order.
    FisRecord long_name{"a-name-longer-than-15", 1, 0, 2, 0, 3};
    auto decoded = decode_fis_directory(encode_fis_record(long_name) + encode_fis_record(record));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].name, "a-name-longer-t");
    EXPECT_EQ(decoded[1], record);
}

// Decoding stops at the first record made of 256 0xFF bytes, and records after it are ignored. A
// trailing piece shorter than 256 bytes is dropped, and empty input gives no records.
TEST(Builders, FisDirectoryEndsAtTheFirstFFRecordOrAPartialOne) {
    std::string one = encode_fis_record({"zImage", 0, 0, 1, 0, 1});
    EXPECT_EQ(decode_fis_directory(one + std::string(256, '\xff') + one).size(), 1u);
    EXPECT_EQ(decode_fis_directory(one + one.substr(0, 100)).size(), 1u);
    EXPECT_TRUE(decode_fis_directory("").empty());
}

// Leaving partition 5 out of the directory must leave seven records. The device files still cover
// every partition, and the last device, mtd7, holds the directory itself.
TEST(Builders, NormalFlash) {
    Sandbox sb;
    FlashSetup setup = normal_flash();
    setup.partitions[1].contents = "kernel";
    setup.partitions[5].in_directory = false;
    build_flash(sb, setup);

    auto records = decode_fis_directory(sb.read("/dev/mtd7"));
    ASSERT_EQ(records.size(), 7u);
    // Partitions lie back to back. Each record's flash_base is the sum of the sizes of all earlier
    // partitions, including those left out of the directory; r moves on only for listed ones.
    uint32_t address = 0;
    for (size_t i = 0, r = 0; i < setup.partitions.size(); ++i) {
        const auto& p = setup.partitions[i];
        std::string dev = sb.read("/dev/mtd" + std::to_string(i));
        EXPECT_EQ(dev.size(), p.blocks * setup.erase_block) << p.name;
        if (p.in_directory) {
            EXPECT_EQ(records[r].name, p.name);
            EXPECT_EQ(records[r].flash_base, address);
            EXPECT_EQ(records[r].size, p.blocks * setup.erase_block);
            ++r;
        }
        address += p.blocks * setup.erase_block;
    }
    // data_length equals the length of the given contents, 6 for "kernel". The rest of the device
    // stays 0xFF, as erased flash would.
    EXPECT_EQ(records[1].data_length, 6u);
    std::string kernel = sb.read("/dev/mtd1");
    EXPECT_EQ(kernel.substr(0, 6), "kernel");
    EXPECT_TRUE(std::all_of(kernel.begin() + 6, kernel.end(), [](char c) { return c == '\xff'; }));
    // A partition without given contents is filled with the pattern of its own name, up to its
    // data_length.
    EXPECT_EQ(sb.read("/dev/mtd0").substr(0, records[0].data_length), pattern("RedBoot", records[0].data_length));
    EXPECT_EQ(records[6].name, "FIS Directory");
    // The directory partition's data_length is one whole erase block.
    EXPECT_EQ(records[6].data_length, setup.erase_block);

    // Worked numbers: mtd1 starts at 0x20000, which is two erase blocks of 0x10000, so mtd0 is two
    // blocks long and mtd1 is four. The directory at 0x160000 starts 22 blocks in.
    std::string state = sb.read(kSimStatePath);
    EXPECT_NE(state.find("layout fis\n"), std::string::npos) << state;
    EXPECT_NE(state.find("mtd /dev/mtd1 name=\"zImage\" address=0x20000 size=0x40000 erase=0x10000\n"),
              std::string::npos) << state;
    EXPECT_NE(state.find("mtd /dev/mtd7 name=\"FIS Directory\" address=0x160000 size=0x10000 erase=0x10000 fis=1\n"),
              std::string::npos) << state;
}

// The header lines come first: layout, journal, the two syscall lines, and uptime. One mtd line
// per partition follows. A double quote in a name is escaped with a backslash, and locked adds
// locked=1. The lowercase "fis directory" still gets fis=1. Sizes: 2 blocks of 0x1000 give 0x2000,
// so the second partition starts at 0x2000.
TEST(Builders, FlashStateText) {
    FlashSetup setup;
    setup.erase_block = 0x1000;
    setup.syscall_405 = false;
    setup.uptime_seconds = 301;
    setup.partitions = {{"Red\"Boot", 2}, {"fis directory", 1}};
    setup.partitions[0].locked = true;
    EXPECT_EQ(flash_state(setup),
              "layout fis\njournal journal\nsyscall 401 present\nsyscall 405 absent\nuptime 301\n"
              "mtd /dev/mtd0 name=\"Red\\\"Boot\" address=0x0 size=0x2000 erase=0x1000 locked=1\n"
              "mtd /dev/mtd1 name=\"fis directory\" address=0x2000 size=0x1000 erase=0x1000 fis=1\n");
}

// In the single layout, mtd lines carry data= instead of an address, and no partition is marked
// fis=1. Each state_extra line follows the mtd lines on its own line.
TEST(Builders, SingleDeviceFlash) {
    Sandbox sb;
    FlashSetup setup = single_device_flash();
    setup.state_extra = {"md /dev/md0 level=1 size=1073741824 raid-disks=2"};
    build_flash(sb, setup);
    std::string state = sb.read(kSimStatePath);
    EXPECT_EQ(state.rfind("layout single\n", 0), 0u) << state;
    EXPECT_NE(state.find("mtd /dev/mtd1 name=\"zImage\" size=0x40000 erase=0x4000 data=0x20000\n"),
              std::string::npos) << state;
    EXPECT_EQ(state.find("fis=1"), std::string::npos);
    EXPECT_NE(state.find("\nmd /dev/md0 level=1 size=1073741824 raid-disks=2\n"), std::string::npos);
    // The device of the last partition is still filled with its name's pattern.
    EXPECT_EQ(sb.read("/dev/mtd7").substr(0, 16), pattern("FIS Directory", 16));

    // add_sim_state appends exactly one line with a trailing newline. Building alone leaves the
    // simulator journal empty.
    add_sim_state(sb, "net eth0 flags=up mtu=1500");
    EXPECT_EQ(sb.read(kSimStatePath), state + "net eth0 flags=up mtu=1500\n");
    EXPECT_TRUE(sim_journal(sb).empty());
}

// The pattern repeats "name @offset\n", where offset is the byte at which that copy starts, and it
// is cut to exactly the asked length. For example, "ab @0\n" is 6 bytes, so the next copy starts
// at 6, and 13 bytes cut the third copy after its "a".
TEST(Builders, Pattern) {
    EXPECT_EQ(pattern("ab", 0), "");
    EXPECT_EQ(pattern("ab", 12), "ab @0\nab @6\n");
    EXPECT_EQ(pattern("ab", 13), "ab @0\nab @6\na");
    EXPECT_NE(pattern("zImage", 4096), pattern("rd.gz", 4096));
    EXPECT_EQ(pattern("x", 100000).size(), 100000u);
}

// Every image is the pattern of "new " plus its file name, at the given length. model_images(true,
// …) leaves out AllLib.tgz. The default package directory is /volume1/upd@te, and build_package
// returns it.
TEST(Builders, Package) {
    Sandbox sb;
    PackageSetup setup;
    setup.images = model_images(false, 1000);
    setup.hda1_tgz = "tarball";
    setup.version_extra = {{"buildphase", "RC"}};
    EXPECT_EQ(build_package(sb, setup), "/volume1/upd@te");
    // version_extra replaces buildphase in its place (GM becomes RC) rather than appending a
    // second line. unique comes first and extractsize last.
    EXPECT_EQ(sb.read("/volume1/upd@te/VERSION"),
              "unique=\"kivotech_arm_x7k2_1hd\"\nmajorversion=\"2\"\nminorversion=\"3\"\n"
              "buildphase=\"RC\"\nbuildnumber=\"500\"\nextractsize=\"10240\"\n");
    for (const char* file : {"RedBoot.msys", "zImage", "rd.bin", "AllLib.tgz"}) {
        EXPECT_EQ(sb.read(std::string("/volume1/upd@te/") + file), pattern(std::string("new ") + file, 1000));
    }
    EXPECT_EQ(sb.read("/volume1/upd@te/hda1.tgz"), "tarball");
    EXPECT_EQ(model_images(true, 10).count("AllLib.tgz"), 0u);
}

// Without a version file, the package directory is still made. A second build into the same,
// existing directory writes version_file as given instead of the built text.
TEST(Builders, PackageWithoutOrWithOwnVersionFile) {
    Sandbox sb;
    PackageSetup setup;
    setup.volume = "/volume2";
    setup.with_version = false;
    build_package(sb, setup);
    EXPECT_TRUE(sb.exists("/volume2/upd@te"));
    EXPECT_FALSE(sb.exists("/volume2/upd@te/VERSION"));
    setup.with_version = true;
    setup.version_file = "";
    build_package(sb, setup);
    EXPECT_EQ(sb.read("/volume2/upd@te/VERSION"), "");
}
