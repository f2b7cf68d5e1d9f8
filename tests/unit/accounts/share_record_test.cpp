// The share record: its checks, and its packed form (the appliance's 32-bit layout on any host).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/share.h>

namespace {

// Owns a record that the library allocates and releases it with std::free when the scope ends, so
// each loop pass cleans up even after a failed EXPECT; a refused call leaves p null, and freeing
// null does nothing.
struct Freed {
    KIVOSHARE *p = nullptr;
    ~Freed() { std::free(p); }
};

// A record that passes every check; each refusal case changes one field of a fresh copy. The texts
// are literals, cast to char * only because the fields are declared that way. The null read list
// shows that a missing text becomes "".
KIVOSHARE sample()
{
    KIVOSHARE s{};
    s.szName = const_cast<char *>("Public");
    s.szComment = const_cast<char *>("for all");
    s.szPath = const_cast<char *>("/volume1/public");
    s.szDenyList = const_cast<char *>("eve");
    s.szRWList = const_cast<char *>("bob,@admins");
    s.szROList = nullptr;
    // GUEST_READ packs to 1 and FTP_NO_MODIFY to 2, as the layout test reads back.
    s.fType = KIVO_SHARE_GUEST_READ;
    s.browseable = 1;
    s.ftpFlags = KIVO_SHARE_FTP_NO_MODIFY;
    return s;
}

// Packs s and returns the bytes as a std::string built with an explicit length, so the NULs
// between the texts are kept; the packed buffer is the caller's to free. EXPECT is used rather
// than ASSERT because ASSERT only works in functions returning void.
std::string packed_of(const KIVOSHARE &s)
{
    void *buf = nullptr;
    int len = 0;
    EXPECT_EQ(KIVOShareDBPack(&s, &buf, &len), 0);
    std::string bytes(static_cast<char *>(buf), static_cast<size_t>(len));
    std::free(buf);
    return bytes;
}

// Reads the 32-bit word at byte offset at through memcpy, which needs no alignment and gives the
// value in host byte order.
uint32_t word(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Overwrites one word in host order; the damage cases use it to corrupt single fields.
void set_word(std::string &bytes, size_t at, uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

TEST(ShareRecord, AllocRefuses)
{
    struct Case {
        const char *what;
        std::function<void(KIVOSHARE &)> change;
        int code;
    };
    // Each row changes one field. A missing text or a negative number gives ERR_BAD_PARAMETER. A
    // 33-character name, or one that holds a section break, gives ERR_SHARE_NAME_REJECTED. A path
    // that is relative, empty, or has a .. component, a line feed or a final backslash gives
    // ERR_INVALID_PATH. A CR or LF in the comment or in a list gives ERR_BAD_PARAMETER.
    const std::vector<Case> cases = {
        {"no name", [](KIVOSHARE &s) { s.szName = nullptr; }, ERR_BAD_PARAMETER},
        {"no path", [](KIVOSHARE &s) { s.szPath = nullptr; }, ERR_BAD_PARAMETER},
        {"negative fType", [](KIVOSHARE &s) { s.fType = -1; }, ERR_BAD_PARAMETER},
        {"fType smb.conf cannot hold", [](KIVOSHARE &s) { s.fType = 8; }, ERR_BAD_PARAMETER},
        {"negative browseable", [](KIVOSHARE &s) { s.browseable = -1; }, ERR_BAD_PARAMETER},
        {"negative ftp flags", [](KIVOSHARE &s) { s.ftpFlags = -2; }, ERR_BAD_PARAMETER},
        {"33 characters", [](KIVOSHARE &s) { s.szName = const_cast<char *>("abcdefghijklmnopqrstuvwxyz0123456"); },
         ERR_SHARE_NAME_REJECTED},
        {"section in name", [](KIVOSHARE &s) { s.szName = const_cast<char *>("x]\n[global"); },
         ERR_SHARE_NAME_REJECTED},
        {"relative path", [](KIVOSHARE &s) { s.szPath = const_cast<char *>("volume1/x"); }, ERR_INVALID_PATH},
        {"empty path", [](KIVOSHARE &s) { s.szPath = const_cast<char *>(""); }, ERR_INVALID_PATH},
        {"parent in path", [](KIVOSHARE &s) { s.szPath = const_cast<char *>("/volume1/../etc"); }, ERR_INVALID_PATH},
        {"parent at end", [](KIVOSHARE &s) { s.szPath = const_cast<char *>("/volume1/.."); }, ERR_INVALID_PATH},
        {"line feed in path", [](KIVOSHARE &s) { s.szPath = const_cast<char *>("/v\n[x]"); }, ERR_INVALID_PATH},
        {"path joining the next line", [](KIVOSHARE &s) { s.szPath = const_cast<char *>("/v\\"); },
         ERR_INVALID_PATH},
        {"line feed in comment", [](KIVOSHARE &s) { s.szComment = const_cast<char *>("a\n[evil]"); },
         ERR_BAD_PARAMETER},
        {"CR in deny list", [](KIVOSHARE &s) { s.szDenyList = const_cast<char *>("a\rb"); }, ERR_BAD_PARAMETER},
        {"line feed in write list", [](KIVOSHARE &s) { s.szRWList = const_cast<char *>("a\npath=/"); },
         ERR_BAD_PARAMETER},
        {"line feed in read list", [](KIVOSHARE &s) { s.szROList = const_cast<char *>("a\n"); }, ERR_BAD_PARAMETER},
    };
    // Each row starts from a fresh sample, so exactly one field differs from a valid record.
    for (const auto &c : cases) {
        KIVOSHARE s = sample();
        c.change(s);
        Freed out;
        // On refusal the call returns -1, sets the error code and leaves the output null; c.what
        // names the failing row.
        EXPECT_EQ(KIVOShareAlloc(&out.p, &s), -1) << c.what;
        EXPECT_EQ(SLIBErrorGet(), c.code) << c.what;
        EXPECT_EQ(out.p, nullptr) << c.what;
    }
    // Only a whole .. component is refused: a..b and a component starting with a dot both pass.
    KIVOSHARE s = sample();
    s.szPath = const_cast<char *>("/volume1/a..b/.x");
    Freed out;
    EXPECT_EQ(KIVOShareAlloc(&out.p, &s), 0);
}

TEST(ShareRecord, AllocCopiesIntoOneBlock)
{
    // The record and copies of all its texts share one block. Each text pointer lies past the
    // struct and before begin plus capacity, so one free releases everything.
    KIVOSHARE s = sample();
    Freed out;
    ASSERT_EQ(KIVOShareAlloc(&out.p, &s), 0);
    const char *begin = reinterpret_cast<const char *>(out.p);
    for (const char *t : {out.p->szName, out.p->szComment, out.p->szPath, out.p->szDenyList, out.p->szRWList,
                          out.p->szROList}) {
        EXPECT_GE(t, begin + sizeof(KIVOSHARE));
        EXPECT_LT(t, begin + out.p->capacity);
    }
    // The null read list comes back as an empty string, not as null.
    EXPECT_STREQ(out.p->szROList, "");
    // Rebuilt from its own texts: the old block goes only after the copy.
    ASSERT_EQ(KIVOShareAlloc(&out.p, out.p), 0);
    // out.p now points at the new block. Its texts and numbers match the sample, and Freed frees
    // only this block.
    EXPECT_STREQ(out.p->szRWList, "bob,@admins");
    EXPECT_EQ(out.p->ftpFlags, KIVO_SHARE_FTP_NO_MODIFY);
}

TEST(ShareRecord, PackedLayoutIsTheAppliances)
{
    // The packed form is a zero lead word, then a 44-byte head of eleven words, then the texts,
    // each ending in a NUL. The head holds six text offsets, fType, browseable, ftpFlags, a length
    // and a block size.
    const std::string bytes = packed_of(sample());
    // The length 48 must be given because the literal holds NULs. It is 7+8+16+4+12+1 bytes; the
    // last NUL is the empty read list.
    const std::string texts = std::string("Public\0for all\0/volume1/public\0eve\0bob,@admins\0\0", 48);
    // 4 + 44 + 48 = 96 bytes.
    ASSERT_EQ(bytes.size(), 4 + 44 + texts.size());
    EXPECT_EQ(word(bytes, 0), 0u);
    // Offsets count from byte 4, where the head starts, and the texts begin 44 bytes in. Public\0
    // is 7 bytes, so the comment is at 51; for all\0 adds 8 to reach 59; the path adds 16 to reach
    // 75; eve\0 adds 4 to reach 79; the write list adds 12 to reach 91.
    const uint32_t offsets[] = {44, 51, 59, 75, 79, 91};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(word(bytes, 4 + 4 * i), offsets[i]) << i;
    EXPECT_EQ(word(bytes, 28), 1u);                  // fType
    EXPECT_EQ(word(bytes, 32), 1u);                  // browseable
    EXPECT_EQ(word(bytes, 36), 2u);                  // ftp flags
    EXPECT_EQ(word(bytes, 40), bytes.size());        // the packed length in place of the capacity
    // 96 - 4 = 92: the block runs from byte 4 to the end.
    EXPECT_EQ(word(bytes, 44), bytes.size() - 4);    // size of the block
    // The texts begin at byte 48, which is 4 + 44.
    EXPECT_EQ(bytes.substr(48), texts);
}

TEST(ShareRecord, UnpackRoundTripReusesTheCallersRecord)
{
    const std::string bytes = packed_of(sample());
    Freed out;
    // out.p already holds a valid record named x, so unpack is handed an existing block. Every
    // field read afterwards must come from the packed bytes, not from the old record.
    KIVOSHARE other = sample();
    other.szName = const_cast<char *>("x");
    ASSERT_EQ(KIVOShareAlloc(&out.p, &other), 0);
    ASSERT_EQ(KIVOShareDBUnPack(bytes.data(), static_cast<int>(bytes.size()), &out.p), 0);
    EXPECT_STREQ(out.p->szName, "Public");
    EXPECT_STREQ(out.p->szComment, "for all");
    EXPECT_STREQ(out.p->szPath, "/volume1/public");
    EXPECT_STREQ(out.p->szDenyList, "eve");
    EXPECT_STREQ(out.p->szRWList, "bob,@admins");
    // The empty read list comes back as "", from its single NUL at offset 91.
    EXPECT_STREQ(out.p->szROList, "");
    EXPECT_EQ(out.p->fType, 1);
    EXPECT_EQ(out.p->browseable, 1);
    EXPECT_EQ(out.p->ftpFlags, 2);
    // Capacity is only checked to cover at least the struct.
    EXPECT_GE(out.p->capacity, static_cast<int>(sizeof(KIVOSHARE)));
}

TEST(ShareRecord, DamagedPackedFormIsRefused)
{
    // Each row damages a copy of the good 96-byte form, and unpack must return -1 and leave the
    // output null.
    const std::string good = packed_of(sample());
    struct Case {
        const char *what;
        std::function<void(std::string &)> damage;
    };
    // 40 bytes is shorter than the 48-byte lead and head. Word 0 must be 0, and word 40 must equal
    // the real length. Word 8 (the comment offset) at 5000 lies past the 92-byte block. Word 4
    // (the name offset) at 8 points inside the head. Word 24 (the read list offset) is near the
    // top of the 32-bit range. Byte 48 is the name's first character and byte 63 the path's
    // leading slash, so unpack applies the name and path checks too. An fType of all ones reads as
    // -1.
    const std::vector<Case> cases = {
        {"cut short", [](std::string &b) { b.resize(40); }},
        {"cut in the texts", [](std::string &b) { b.resize(b.size() - 10); }},
        {"lead word", [](std::string &b) { set_word(b, 0, 7); }},
        {"length word", [](std::string &b) { set_word(b, 40, static_cast<uint32_t>(b.size() + 100)); }},
        {"offset past the end", [](std::string &b) { set_word(b, 8, 5000); }},
        {"offset into the head", [](std::string &b) { set_word(b, 4, 8); }},
        {"huge offset", [](std::string &b) { set_word(b, 24, 0xFFFFFFF0u); }},
        {"no final NUL", [](std::string &b) { b.back() = 'x'; }},
        {"name damaged", [](std::string &b) { b[48] = '['; }},
        {"path damaged", [](std::string &b) { b[4 + 59] = 'v'; }},
        {"negative fType", [](std::string &b) { set_word(b, 28, 0xFFFFFFFFu); }},
    };
    for (const auto &c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        Freed out;
        EXPECT_EQ(KIVOShareDBUnPack(bytes.data(), static_cast<int>(bytes.size()), &out.p), -1) << c.what;
        EXPECT_EQ(out.p, nullptr) << c.what;
    }
    Freed out;
    // A zero length and a null buffer are both refused.
    EXPECT_EQ(KIVOShareDBUnPack(good.data(), 0, &out.p), -1);
    EXPECT_EQ(KIVOShareDBUnPack(nullptr, 100, &out.p), -1);
}

} // namespace
