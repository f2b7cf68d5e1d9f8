// VG and PV records and their lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lvm_internal.h"

namespace {

LVMVgInfo *NewVg(const char *name, std::initializer_list<std::pair<const char *, const char *>> pvs)
{
    // calloc zeroes the record, so pv_list starts null, uuid empty and pv_count 0.
    auto *vg = static_cast<LVMVgInfo *>(calloc(1, sizeof(LVMVgInfo)));
    snprintf(vg->name, sizeof(vg->name), "%s", name);
    for (const auto &[path, word] : pvs) {
        const char *pair[2] = {path, word};
        LVMPv *pv = nullptr;
        // Each PV is built from a {path, status word} pair. The push stores its own copy, which is
        // why pv is freed right after. pv_count is kept in step by hand.
        EXPECT_EQ(LVMPvNew(pair, &pv), 0);
        EXPECT_EQ(LVMPvListPush(&vg->pv_list, pv), 0);
        free(pv);
        vg->pv_count++;
    }
    return vg;
}

// Holder that frees the whole list and every VG in it at scope exit. Because ASSERT is used in a
// void helper, a failed push returns only from push, not from the test.
struct VgList {
    LVMVgList *head = nullptr;
    ~VgList() { LVMVgListFree(head); }
    void push(LVMVgInfo *vg) { ASSERT_EQ(LVMVgListPush(&head, vg), 0); }
};

// Only the exact lowercase "missing" gives LVM_PV_MISSING. "Missing", a blank, an empty word and
// unknown words all give normal.
TEST(PvNew, StatusFromTheWord)
{
    struct Case {
        const char *word;
        int status;
    } cases[] = {{"missing", LVM_PV_MISSING}, {"normal", LVM_PV_NORMAL}, {" ", LVM_PV_NORMAL},
                 {"", LVM_PV_NORMAL},         {"Missing", LVM_PV_NORMAL}, {"gone", LVM_PV_NORMAL}};
    for (const Case &c : cases) {
        const char *pair[2] = {"/dev/md2", c.word};
        LVMPv *pv = nullptr;
        ASSERT_EQ(LVMPvNew(pair, &pv), 0);
        EXPECT_EQ(pv->status, c.status) << "'" << c.word << "'";
        EXPECT_STREQ(pv->path, "/dev/md2");
        free(pv);
    }
}

TEST(PvNew, LongPathCutAndBadArguments)
{
    // "/dev/md" plus 400 nines is 407 characters. LVMPvNew keeps the first 127.
    std::string path = "/dev/md" + std::string(400, '9');
    const char *pair[2] = {path.c_str(), "normal"};
    LVMPv *pv = nullptr;
    ASSERT_EQ(LVMPvNew(pair, &pv), 0);
    EXPECT_EQ(std::string(pv->path), path.substr(0, 127));
    free(pv);

    const char *no_word[2] = {"/dev/md2", nullptr};
    const char *no_path[2] = {nullptr, "normal"};
    // A null path, a null word, a null pair or a null out pointer each give -1. The error code is
    // checked once, after the last call.
    EXPECT_EQ(LVMPvNew(no_word, &pv), -1);
    EXPECT_EQ(LVMPvNew(no_path, &pv), -1);
    EXPECT_EQ(LVMPvNew(nullptr, &pv), -1);
    EXPECT_EQ(LVMPvNew(pair, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

// md2 is pushed before md3, yet md3 is the head: a push prepends. The pushed copy keeps its
// missing status.
TEST(PvListPush, PushesACopyAtTheHead)
{
    LVMVgInfo *vg = NewVg("/dev/vg1", {{"/dev/md2", "normal"}, {"/dev/md3", "missing"}});
    ASSERT_NE(vg->pv_list, nullptr);
    EXPECT_STREQ(vg->pv_list->pv->path, "/dev/md3");
    EXPECT_EQ(vg->pv_list->pv->status, LVM_PV_MISSING);
    EXPECT_STREQ(vg->pv_list->next->pv->path, "/dev/md2");
    EXPECT_EQ(vg->pv_list->next->next, nullptr);
    LVMVgInfoFree(vg);
    LVMPv pv{};
    EXPECT_EQ(LVMPvListPush(nullptr, &pv), -1);
}

TEST(VgList, PushRemoveAndFree)
{
    VgList list;
    list.push(NewVg("/dev/vg1", {}));
    list.push(NewVg("/dev/vg2", {}));
    list.push(NewVg("/dev/vg3", {}));
    EXPECT_STREQ(list.head->vg->name, "/dev/vg3");

    // Removing the middle VG relinks vg3 straight to vg1.
    EXPECT_EQ(LVMVgListRemove(&list.head, "/dev/vg2"), 0);
    EXPECT_STREQ(list.head->vg->name, "/dev/vg3");
    EXPECT_STREQ(list.head->next->vg->name, "/dev/vg1");
    EXPECT_EQ(list.head->next->next, nullptr);

    // Remove returns 0 whether or not a name matched. Removing the remaining two VGs leaves head
    // null.
    EXPECT_EQ(LVMVgListRemove(&list.head, "/dev/vg9"), 0); // none matches
    EXPECT_EQ(LVMVgListRemove(&list.head, "/dev/vg3"), 0);
    EXPECT_EQ(LVMVgListRemove(&list.head, "/dev/vg1"), 0);
    EXPECT_EQ(list.head, nullptr);

    // A null list address, a null name or a null VG gives -1. Both Free functions accept null.
    EXPECT_EQ(LVMVgListRemove(nullptr, "/dev/vg1"), -1);
    EXPECT_EQ(LVMVgListRemove(&list.head, nullptr), -1);
    EXPECT_EQ(LVMVgListPush(&list.head, nullptr), -1);
    LVMVgListFree(nullptr);
    LVMVgInfoFree(nullptr);
}

// Search matches either a VG name or the path of a normal PV, returns 1, and stores the VG only
// when an out pointer is given.
TEST(VgListSearch, ByVgOrByNormalPv)
{
    VgList list;
    list.push(NewVg("/dev/vg1", {{"/dev/md2", "normal"}, {"/dev/md3", "missing"}}));
    list.push(NewVg("/dev/vg2", {{"/dev/md4", "normal"}}));
    LVMVgInfo *found = nullptr;

    EXPECT_EQ(LVMVgListSearch(list.head, "/dev/vg1", &found), 1);
    EXPECT_STREQ(found->name, "/dev/vg1");
    EXPECT_EQ(LVMVgListSearch(list.head, "/dev/md4", &found), 1);
    EXPECT_STREQ(found->name, "/dev/vg2");
    EXPECT_EQ(LVMVgListSearch(list.head, "/dev/md2", nullptr), 1);
    // A missing PV never matches.
    found = nullptr;
    // The missing PV /dev/md3 gives 0, and found keeps the null set just before the call.
    EXPECT_EQ(LVMVgListSearch(list.head, "/dev/md3", &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(LVMVgListSearch(list.head, "/dev/vg5", nullptr), 0);

}

// Sb2Info copies the name and uuid, makes one normal PV per entry in pv_paths, and sets pv_count
// to the number of entries. The test still owns pv_paths and frees it itself.
TEST(VgSb2Info, AllPvsNormal)
{
    LVMVgSb sb{};
    snprintf(sb.name, sizeof(sb.name), "/dev/vg4");
    snprintf(sb.uuid, sizeof(sb.uuid), "u-u-i-d");
    sb.pv_paths = PslSLIBSzListAlloc(256);
    ASSERT_NE(sb.pv_paths, nullptr);
    // SLIBSzListPush takes the address of the list pointer. A result of 0 or more is treated as
    // success.
    ASSERT_GE(SLIBSzListPush(&sb.pv_paths, "/dev/md5"), 0);
    ASSERT_GE(SLIBSzListPush(&sb.pv_paths, "/dev/md6"), 0);
    LVMVgInfo *info = nullptr;
    ASSERT_EQ(LVMVgSb2Info(&sb, &info), 0);
    EXPECT_STREQ(info->name, "/dev/vg4");
    EXPECT_STREQ(info->uuid, "u-u-i-d");
    EXPECT_EQ(info->pv_count, 2);
    int seen = 0;
    for (LVMPvList *e = info->pv_list; e; e = e->next, ++seen)
        EXPECT_EQ(e->pv->status, LVM_PV_NORMAL);
    EXPECT_EQ(seen, 2);
    LVMVgInfoFree(info);
    SLIBSzListFree(sb.pv_paths);
}

} // namespace
