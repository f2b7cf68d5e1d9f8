// The VG sections of the LVM configuration and status files, on temporary files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <sdk/conf.h>

#include "lvm_internal.h"

namespace {

namespace fs = std::filesystem;

class LvmFile : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the six X's in place, so the pattern has to be a writable buffer;
        // std::string::data() gives one. Each test therefore gets its own directory, and file_
        // names an lvm.conf there that does not exist until a test writes it.
        std::string pattern = (fs::path(testing::TempDir()) / "lvmfile.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = (dir_ / "lvm.conf").string();
    }
    // The whole directory is removed, so files a test leaves behind never reach the next test.
    void TearDown() override { fs::remove_all(dir_); }

    // Write replaces the file's whole content, because ofstream truncates on open. The temporary
    // stream closes at the end of the statement, so the text is on disk before any call that reads
    // the file.
    void Write(const std::string &text) { std::ofstream(file_) << text; }
    std::string Read() const
    {
        std::ifstream in(file_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // PV path -> status of a record.
    static std::map<std::string, int> Pvs(const LVMVgInfo *vg)
    {
        std::map<std::string, int> out;
        // Walks the singly linked pv_list until next is null. If a path appears twice, the map
        // keeps the status of the later node.
        for (const LVMPvList *e = vg->pv_list; e; e = e->next)
            out[e->pv->path] = e->pv->status;
        return out;
    }
    // Writes a section through LVMVgInfoFileSet from key/value pairs.
    int Set(const std::string &section, std::initializer_list<std::pair<const char *, const char *>> pairs)
    {
        // SLIBSzHashSetValue takes the address of the hash pointer, so WithAddress hands it the
        // pointer held by hash. The return value of each set is not checked here.
        vgsmith::HashPtr hash(SLIBSzHashAlloc(1024));
        for (const auto &pair : pairs)
            vgsmith::WithAddress(hash,
                                 [&](SLIBSTRHASH **pp) { return SLIBSzHashSetValue(pp, pair.first, pair.second); });
        // The tests expect 0 when the section is written and -1 for a null argument.
        return LVMVgInfoFileSet(file_.c_str(), section.c_str(), hash.get());
    }

    fs::path dir_;
    std::string file_;
};

using VgInfoPtr = vgsmith::VgInfoPtr;

// Only keys under /dev/md become PVs. /dev/sdb1 and "other" are dropped, uuid fills vg->uuid, and
// pv_count counts just the one md entry. A blank value reads as normal.
TEST_F(LvmFile, OnlyMdKeysBecomePvs)
{
    Write("[/dev/vg1]\n\t/dev/md2=\" \"\n\t/dev/sdb1=\" \"\n\tuuid=\"AbC-1\"\n\tother=\"x\"\n");
    LVMVgInfo *raw = nullptr;
    // A return of 1 means the section was found. VgInfoPtr then owns the record and frees it at
    // scope end.
    ASSERT_EQ(LVMVgInfoGet(file_.c_str(), "/dev/vg1", &raw), 1);
    VgInfoPtr vg(raw);
    EXPECT_STREQ(vg->name, "/dev/vg1");
    EXPECT_STREQ(vg->uuid, "AbC-1");
    EXPECT_EQ(vg->pv_count, 1);
    EXPECT_EQ(Pvs(vg.get()), (std::map<std::string, int>{{"/dev/md2", LVM_PV_NORMAL}}));
}

// Of the words, only exactly "missing" yields LVM_PV_MISSING. "normal", an empty value and an
// unknown word such as "odd" all read as normal, and all four still count in pv_count.
TEST_F(LvmFile, StatusWordsReadBack)
{
    Write("[/dev/vg1]\n\t/dev/md2=\"missing\"\n\t/dev/md3=\"normal\"\n\t/dev/md4=\"\"\n\t/dev/md5=\"odd\"\n"
          "\tuuid=\"\"\n");
    LVMVgInfo *raw = nullptr;
    ASSERT_EQ(LVMVgInfoGet(file_.c_str(), "/dev/vg1", &raw), 1);
    VgInfoPtr vg(raw);
    EXPECT_EQ(vg->pv_count, 4);
    EXPECT_EQ(Pvs(vg.get()), (std::map<std::string, int>{{"/dev/md2", LVM_PV_MISSING},
                                                         {"/dev/md3", LVM_PV_NORMAL},
                                                         {"/dev/md4", LVM_PV_NORMAL},
                                                         {"/dev/md5", LVM_PV_NORMAL}}));
    EXPECT_STREQ(vg->uuid, "");
}

// A return of 0 covers both a missing file and a missing section, and raw stays null. Any null
// argument returns -1 instead.
TEST_F(LvmFile, AbsentFileOrSection)
{
    LVMVgInfo *raw = nullptr;
    EXPECT_EQ(LVMVgInfoGet(file_.c_str(), "/dev/vg1", &raw), 0);
    Write("[/dev/vg2]\n\tuuid=\"u\"\n");
    EXPECT_EQ(LVMVgInfoGet(file_.c_str(), "/dev/vg1", &raw), 0);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(LVMVgInfoGet(nullptr, "/dev/vg1", &raw), -1);
    EXPECT_EQ(LVMVgInfoGet(file_.c_str(), nullptr, &raw), -1);
    EXPECT_EQ(LVMVgInfoGet(file_.c_str(), "/dev/vg2", nullptr), -1);
    // Only the error left by the last failing call, the null out pointer, is checked.
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

TEST_F(LvmFile, LongSectionNameCut)
{
    // "/dev/vg" is 7 characters, so 193 more make 200, longer than the name field can hold.
    std::string name = "/dev/vg" + std::string(193, '7');
    ASSERT_EQ(name.size(), 200u);
    Write("[" + name + "]\n\t/dev/md2=\"normal\"\n\tuuid=\"" + std::string(400, 'u') + "\"\n");
    LVMVgInfo *raw = nullptr;
    ASSERT_EQ(LVMVgInfoGet(file_.c_str(), name.c_str(), &raw), 1);
    VgInfoPtr vg(raw);
    // Both the name and the uuid are cut, not rejected: 200 characters become 127, and 400 uuid
    // characters become 255.
    EXPECT_EQ(std::string(vg->name), name.substr(0, 127));
    EXPECT_EQ(std::string(vg->uuid), std::string(255, 'u'));

    LVMVgList *list = nullptr;
    ASSERT_EQ(LVMVgInfoEnum(file_.c_str(), &list), 1);
    // Enumeration cuts the long section name to the same 127 characters as LVMVgInfoGet.
    EXPECT_EQ(std::string(list->vg->name), name.substr(0, 127));
    LVMVgListFree(list);
}

// Enum returns the number of sections and pushes each new VG at the head. The last section in the
// file, vg2, therefore comes first and vg1 second.
TEST_F(LvmFile, EnumPushesEachSectionAtTheHead)
{
    Write("[/dev/vg1]\n\t/dev/md2=\" \"\n\tuuid=\"one\"\n[/dev/vg2]\n\t/dev/md3=\" \"\n\tuuid=\"two\"\n");
    LVMVgList *list = nullptr;
    ASSERT_EQ(LVMVgInfoEnum(file_.c_str(), &list), 2);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->vg->name, "/dev/vg2");
    EXPECT_STREQ(list->vg->uuid, "two");
    EXPECT_STREQ(list->next->vg->name, "/dev/vg1");
    EXPECT_EQ(list->next->next, nullptr);
    LVMVgListFree(list);
}

TEST_F(LvmFile, EnumOfNothing)
{
    // The sentinel is never dereferenced or freed. It only shows that the out pointer is left
    // unwritten when no section exists.
    auto *sentinel = reinterpret_cast<LVMVgList *>(0x1);
    LVMVgList *list = sentinel;
    EXPECT_EQ(LVMVgInfoEnum(file_.c_str(), &list), 0); // absent file
    EXPECT_EQ(list, sentinel);
    Write("# no section here\nkey=value\n");
    EXPECT_EQ(LVMVgInfoEnum(file_.c_str(), &list), 0);
    EXPECT_EQ(list, sentinel);
    EXPECT_EQ(LVMVgInfoEnum(nullptr, &list), -1);
    EXPECT_EQ(LVMVgInfoEnum(file_.c_str(), nullptr), -1);
}

// Unlike Enum, LVMVgPathEnum appends names in file order and lists sections that have no entries,
// such as the bare vg3 and vg2. It returns 0 whether or not it found names, so the list count is
// what tells the cases apart.
TEST_F(LvmFile, PathEnumListsSectionsInFileOrder)
{
    vgsmith::ListPtr names(PslSLIBSzListAlloc(1024));
    auto enumerate = [&] {
        return vgsmith::WithAddress(names, [&](SLIBSTRLIST **pp) { return LVMVgPathEnum(file_.c_str(), pp); });
    };
    EXPECT_EQ(enumerate(), 0); // absent: the list stays as it is
    EXPECT_EQ(names->count, 0u);
    Write("[/dev/vg3]\n[/dev/vg1]\n\tuuid=\"\"\n[/dev/vg2]\n");
    EXPECT_EQ(enumerate(), 0);
    ASSERT_EQ(names->count, 3u);
    EXPECT_STREQ(SLIBSzListGet(names.get(), 0), "/dev/vg3");
    EXPECT_STREQ(SLIBSzListGet(names.get(), 2), "/dev/vg2");
    EXPECT_EQ(LVMVgPathEnum(file_.c_str(), nullptr), -1);
}

// Three writes: the first creates the file, the second appends vg2, and the third rewrites vg1
// with an extra PV and a new uuid.
TEST_F(LvmFile, FileSetCreatesAppendsAndReplaces)
{
    ASSERT_EQ(Set("/dev/vg1", {{"/dev/md2", " "}, {"uuid", "one"}}), 0);
    EXPECT_TRUE(fs::exists(file_));
    ASSERT_EQ(Set("/dev/vg2", {{"/dev/md3", " "}, {"uuid", "two"}}), 0);
    ASSERT_EQ(Set("/dev/vg1", {{"/dev/md2", " "}, {"/dev/md4", " "}, {"uuid", "one-b"}}), 0);

    std::string text = Read();
    // vg1 replaced in place, still before vg2; one header each.
    EXPECT_LT(text.find("[/dev/vg1]"), text.find("[/dev/vg2]"));
    // find equal to rfind means the header occurs exactly once, so the replacement did not append
    // a second vg1 section.
    EXPECT_EQ(text.find("[/dev/vg1]"), text.rfind("[/dev/vg1]"));
    EXPECT_NE(text.find("\t/dev/md4=\" \"\n"), std::string::npos);
    EXPECT_NE(text.find("\tuuid=\"one-b\"\n"), std::string::npos);
    // The closing quote keeps this search from matching "one-b", so it proves the old uuid line is
    // gone.
    EXPECT_EQ(text.find("\tuuid=\"one\"\n"), std::string::npos);
    EXPECT_NE(text.find("\tuuid=\"two\"\n"), std::string::npos);

    LVMVgInfo *raw = nullptr;
    ASSERT_EQ(LVMVgInfoGet(file_.c_str(), "/dev/vg1", &raw), 1);
    VgInfoPtr vg(raw);
    EXPECT_EQ(Pvs(vg.get()), (std::map<std::string, int>{{"/dev/md2", LVM_PV_NORMAL}, {"/dev/md4", LVM_PV_NORMAL}}));
}

// A section with a header but no entry (bare, or only lines without "=").
struct EmptySectionCase {
    // Used as the suffix of the generated test name.
    const char *name;
    // The whole file content written before the test runs.
    const char *text;
};

// Inherits LvmFile, so each parameter gets its own temporary directory and file.
class LvmFileEmptySection : public LvmFile, public testing::WithParamInterface<EmptySectionCase> {};

// The empty vg1 section is not counted by Enum, which returns 1 with vg2 alone. Even so, Set must
// fill that existing header rather than append a new one, and vg1 must stay before vg2.
TEST_P(LvmFileEmptySection, EnumSkipsItAndFileSetFillsIt)
{
    Write(GetParam().text);
    LVMVgList *list = nullptr;
    ASSERT_EQ(LVMVgInfoEnum(file_.c_str(), &list), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->vg->name, "/dev/vg2");
    EXPECT_EQ(list->next, nullptr);
    LVMVgListFree(list);

    ASSERT_EQ(Set("/dev/vg1", {{"/dev/md2", " "}, {"uuid", "one"}}), 0);
    std::string text = Read();
    EXPECT_EQ(text.find("[/dev/vg1]"), text.rfind("[/dev/vg1]")) << text;
    EXPECT_LT(text.find("[/dev/vg1]"), text.find("[/dev/vg2]")) << text;
    LVMVgInfo *raw = nullptr;
    ASSERT_EQ(LVMVgInfoGet(file_.c_str(), "/dev/vg1", &raw), 1);
    VgInfoPtr vg(raw);
    EXPECT_STREQ(vg->uuid, "one");
    EXPECT_EQ(Pvs(vg.get()), (std::map<std::string, int>{{"/dev/md2", LVM_PV_NORMAL}}));
}

// The fourth argument names each instance by its case, giving the suffixes Bare and
// LinesWithoutEntry. gtest requires these suffixes to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, LvmFileEmptySection,
    testing::Values(EmptySectionCase{"Bare", "[/dev/vg1]\n[/dev/vg2]\n\t/dev/md3=\" \"\n\tuuid=\"two\"\n"},
                    EmptySectionCase{"LinesWithoutEntry",
                                     "[/dev/vg1]\n# none yet\n\n[/dev/vg2]\n\t/dev/md3=\" \"\n\tuuid=\"two\"\n"}),
    [](const testing::TestParamInfo<EmptySectionCase> &c) { return std::string(c.param.name); });

TEST_F(LvmFile, FileSetKeepsModeOfTheOldFile)
{
    Write("[/dev/vg1]\n\tuuid=\"a\"\n");
    // 0600 differs from what a file created under the usual umask would get, so a rewrite that
    // ignored the old mode would show here.
    ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
    ASSERT_EQ(Set("/dev/vg1", {{"uuid", "b"}}), 0);
    struct stat st{};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    // The 07777 mask drops the file-type bits of st_mode and keeps only the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(LvmFile, FileSetBadArguments)
{
    vgsmith::HashPtr hash(SLIBSzHashAlloc(1024));
    EXPECT_EQ(LVMVgInfoFileSet(nullptr, "/dev/vg1", hash.get()), -1);
    EXPECT_EQ(LVMVgInfoFileSet(file_.c_str(), nullptr, hash.get()), -1);
    EXPECT_EQ(LVMVgInfoFileSet(file_.c_str(), "/dev/vg1", nullptr), -1);
    // Every null argument fails before any file is made, so lvm.conf never appears.
    EXPECT_FALSE(fs::exists(file_));
}

} // namespace
