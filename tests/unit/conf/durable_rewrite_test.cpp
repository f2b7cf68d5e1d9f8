// A rewrite that fails before its rename leaves the target untouched and no temporary file behind.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sdk/conf.h>
#include <sdk/error.h>

#include "conf_fixture.h"
#include "hash_fixture.h"
#include "sandboxed.h"

namespace {

using conf_test::read_file;

// name labels failure messages. run rewrites the file at the given path and returns the writer's
// result.
struct Writer {
    const char *name;
    std::function<int(const char *)> run;
};

// 20000 characters, so SetKeyValue has to write more than the original file holds.
const std::string big_value(20000, 'v');

const std::vector<Writer> &writers()
{
    // Built once. Each entry drives a different rewrite function, and both tests expect every one
    // of them to return -1.
    static const std::vector<Writer> all = {
        {"SetKeyValue", [](const char *path) { return SLIBFileSetKeyValue(path, "k", big_value.c_str(), nullptr); }},
        {"SetKeyValueAppend", [](const char *path) { return SLIBFileSetKeyValue(path, "new", "1", nullptr); }},
        {"RemoveKey", [](const char *path) { return SLIBFileRemoveKey(path, "k"); }},
        {"SetLine", [](const char *path) { return SLIBFileSetLine(path, "k=", "k=2", 0); }},
        {"AddLineBefore", [](const char *path) { return SLIBFileAddLine(path, "k=", "x=1", 0); }},
        {"AddLineTop", [](const char *path) { return SLIBFileAddLine(path, nullptr, "x=1", 0); }},
        {"ReplaceSubStr", [](const char *path) { return SLIBFileReplaceSubStr(path, "k=", "key="); }},
        {"Rewrite",
         [](const char *path) {
             return SLIBFileRewrite(
                 path,
                 [](FILE *in, FILE *out, void *) {
                     for (int c; (c = std::fgetc(in)) != EOF;)
                         std::fputc(c, out);
                     return 0;
                 },
                 nullptr, 0);
         }},
        {"SetKeys",
         [](const char *path) {
             conf_test::Hash set{{"k", "2"}};
             return SLIBFileSetKeys(path, set.get(), nullptr, nullptr);
         }},
        {"ModifySection",
         [](const char *path) {
             conf_test::Hash entries{{"k", "2"}};
             return SLIBFileModifySection(path, "s", "t", entries.get(), 1, nullptr);
         }},
    };
    return all;
}

// Lines of a file big enough that its copy cannot fit in what a full file system has left.
std::string target_content()
{
    // Each of the 400 lines takes about 48 bytes ("line", up to 3 digits, "=", 40 x's and a
    // newline), roughly 19 KB in all, which the filled 64k tmpfs cannot hold a second time.
    std::string text = "[s]\nk=1\n";
    for (int i = 0; i < 400; ++i)
        text += "line" + std::to_string(i) + "=" + std::string(40, 'x') + "\n";
    return text;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The target is a directory with something inside it. Every writer must fail to open it with
// ERR_OPEN_FAILED and leave the directory and its contents as they were.
TEST(DurableRewrite, DirectoryInPlaceOfFile)
{
    conf_test::TempDir dir;
    const std::string path = dir.file("file.conf");
    std::filesystem::create_directory(path);
    std::filesystem::create_directory(path + "/inside");
    for (const Writer &writer : writers()) {
        // Reset before each writer, so a code left by the previous writer cannot pass the check.
        SLIBErrorSetCode(0);
        EXPECT_EQ(writer.run(path.c_str()), -1) << writer.name;
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED) << writer.name;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"file.conf"}) << writer.name;
        EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    }
}

using FullFileSystemTest = conf_test::SandboxedTest;

TEST_F(FullFileSystemTest, WriteFailureLeavesTargetAndNoTemporary)
{
    in_sandbox([] {
        const std::string mount_point = "/mnt/full";
        std::filesystem::create_directories(mount_point);
        // "size=64k" caps the tmpfs, so the filler below can use up all of it.
        ASSERT_EQ(mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k"), 0) << "errno " << errno;
        const std::string path = mount_point + "/file.conf";
        const std::string content = target_content();
        std::ofstream(path) << content;
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        {
            // Fill what is left, so that the copy meets ENOSPC.
            std::ofstream filler(mount_point + "/filler");
            std::string block(4096, 'f');
            // Writes blocks until the stream fails. Flushing each block makes the failure appear
            // at the write that meets ENOSPC rather than only at close.
            while (filler.write(block.data(), block.size()))
                filler.flush();
        }
        for (const Writer &writer : writers()) {
            SLIBErrorSetCode(0);
            EXPECT_EQ(writer.run(path.c_str()), -1) << writer.name;
            EXPECT_EQ(SLIBErrorGet(), ERR_WRITE_FAILED) << writer.name;
            EXPECT_EQ(read_file(path), content) << writer.name;
            EXPECT_EQ(conf_test::file_mode(path), 0640u);
            // Only the target and the filler remain, so each writer removed its temporary file
            // after the failure.
            EXPECT_EQ(names_in(mount_point), (std::vector<std::string>{"file.conf", "filler"})) << writer.name;
        }
        // Unmounts inside the sandbox, where the mount was made.
        umount(mount_point.c_str());
    });
}

} // namespace
