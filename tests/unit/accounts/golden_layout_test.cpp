// A share record as the store keeps it is the appliance's 32-bit layout: packed here, it matches
// the golden bytes every build shares, and unpacks from them field by field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sdk/share.h>

#include "golden.h"

using storalis::test::matches_golden;
using storalis::test::read_golden;

namespace {

KIVOSHARE golden_share()
{
    KIVOSHARE s{};
    s.szName = const_cast<char *>("Ärger");
    s.szComment = const_cast<char *>("photos, \xC3\xA9t\xC3\xA9 2026");
    s.szPath = const_cast<char *>("/volume1/\xC3\x84rger");
    s.szDenyList = const_cast<char *>("eve");
    s.szRWList = const_cast<char *>("bob,@admins");
    s.szROList = nullptr;
    s.fType = KIVO_SHARE_GUEST_READ | KIVO_SHARE_GUEST_WRITE;
    s.browseable = 0;
    s.ftpFlags = KIVO_SHARE_FTP_NO_LIST | KIVO_SHARE_FTP_NO_DOWNLOAD;
    return s;
}

} // namespace

TEST(GoldenLayout, ShareRecordMatchesGoldenBytes)
{
    const KIVOSHARE share = golden_share();
    void *buf = nullptr;
    int len = 0;
    // Pack hands back a buffer and its length; the caller owns the buffer and releases it with
    // std::free once the bytes are compared.
    ASSERT_EQ(KIVOShareDBPack(&share, &buf, &len), 0);
    EXPECT_TRUE(matches_golden("share.record", std::string(static_cast<char *>(buf), static_cast<size_t>(len))));
    std::free(buf);
}

TEST(GoldenLayout, ShareRecordUnpacksFromGoldenBytes)
{
    const std::string golden = read_golden("share.record");
    KIVOSHARE *share = nullptr;
    // Only the returned record is released below, with one std::free, so the test treats its
    // strings as part of that single allocation.
    ASSERT_EQ(KIVOShareDBUnPack(golden.data(), static_cast<int>(golden.size()), &share), 0);
    const KIVOSHARE want = golden_share();
    EXPECT_STREQ(share->szName, want.szName);
    EXPECT_STREQ(share->szComment, want.szComment);
    EXPECT_STREQ(share->szPath, want.szPath);
    EXPECT_STREQ(share->szDenyList, want.szDenyList);
    EXPECT_STREQ(share->szRWList, want.szRWList);
    // The record was packed with a null szROList, yet the golden bytes unpack to an empty string,
    // so a null list and an empty one pack to the same bytes.
    EXPECT_STREQ(share->szROList, "");
    EXPECT_EQ(share->fType, want.fType);
    EXPECT_EQ(share->browseable, want.browseable);
    EXPECT_EQ(share->ftpFlags, want.ftpFlags);
    std::free(share);
}
