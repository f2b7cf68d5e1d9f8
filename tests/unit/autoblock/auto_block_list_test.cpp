// Adding, finding, expiring and removing blocked addresses in the auto-block list.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "autoblock_fixture.h"

namespace {

using namespace autoblock_test;

// The list as a process on the appliance reads it.
std::string read_list()
{
    // Used only inside in_sandbox, where kList is the sandbox's own list; outside the sandbox the
    // tests read it through sb().read instead.
    std::ifstream in(kList, std::ios::binary);
    // A missing list leaves the stream unopened, so this returns an empty string and entries()
    // then yields no records.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a context for calling AutoBlockIMmapProcess directly; size must be the list's exact
// length in bytes, and the defaults map it read-only, so an operation that writes needs both prot
// and openFlags widened, as the zeroing test does.
AUTOBLOCK_MMAP_CONTEXT context(int op, int size, int prot = PROT_READ, int openFlags = O_RDONLY)
{
    // Value-initialised so the fields not set below, such as start, expireSeconds and fn, begin at
    // zero; tests that need them assign them after this call.
    AUTOBLOCK_MMAP_CONTEXT ctx{};
    ctx.prot = prot;
    ctx.mapFlags = MAP_SHARED;
    ctx.op = op;
    ctx.lockOp = LOCK_EX | LOCK_NB;
    ctx.openFlags = openFlags;
    ctx.size = size;
    // Seconds since the epoch narrowed to int; record times are compared against it when
    // expireSeconds is set.
    ctx.now = static_cast<int>(now());
    ctx.path = kList;
    return ctx;
}

using AutoBlockList = AutoBlockTest;

TEST_F(AutoBlockList, NewAddressIsRecordedAnnouncedAndMailed)
{
    // Four attempts in seven minutes, no expiry and notification on; the mail's attempt
    // placeholders must echo the first two values as given.
    policy("4", "7", "0", "yes");
    in_sandbox([] {
        // Taken before the call so the new record's time can be bracketed between this and a
        // second reading taken afterwards.
        const uint32_t before = now();
        ASSERT_EQ(KIVOAutoBlockIPAdd("192.168.1.20"), 0);
        const std::vector<Entry> list = entries(read_list());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].address, "192.168.1.20");
        EXPECT_GE(list[0].blockedAt, before);
        EXPECT_LE(list[0].blockedAt, now());

        ASSERT_EQ(events().size(), 1u);
        EXPECT_EQ(events()[0].logClass, 1);
        EXPECT_EQ(events()[0].severity, 2);
        EXPECT_EQ(events()[0].code, 0x12a00003u);
        EXPECT_EQ(events()[0].texts[0], "192.168.1.20");
        const time_t when = list[0].blockedAt;
        std::string text = ctime(&when);
        // ctime ends its text with a line feed; dropping it gives the form both the event's second
        // text and the mail's time placeholder must hold.
        text.pop_back();
        EXPECT_EQ(events()[0].texts[1], text);
        EXPECT_EQ(events()[0].texts[2], "");
        EXPECT_EQ(events()[0].texts[3], "");

        ASSERT_EQ(mails().size(), 1u);
        EXPECT_EQ(mails()[0].tag, "AutoBlockAdd");
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"%AUTOBLOCK_TIME%", text},
            {"%CLIENT_IP%", "192.168.1.20"},
            {"%AUTOBLOCK_ATTEMPTS%", "4"},
            {"%AUTOBLOCK_ATTEMPT_MIN%", "7"}};
        EXPECT_EQ(mails()[0].placeholders, expected);
    });
}

// The address is already listed from a day ago, so the addition moves its record to the end with a
// fresh time instead of adding a second one, and with the address already blocked no event or mail
// follows even with notification on.
TEST_F(AutoBlockList, BlockedAddressGetsAFreshTimeAndNoSecondAnnouncement)
{
    policy("3", "5", "0", "yes");
    sb().write(kList, record(now() - kDay, "10.0.0.1") + record(now() - kDay, "10.0.0.2"));
    in_sandbox([] {
        const uint32_t before = now();
        ASSERT_EQ(KIVOAutoBlockIPAdd("10.0.0.1"), 0);
        const std::vector<Entry> list = entries(read_list());
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].address, "10.0.0.2");
        EXPECT_EQ(list[1].address, "10.0.0.1");
        EXPECT_GE(list[1].blockedAt, before);
        EXPECT_TRUE(events().empty());
        EXPECT_TRUE(mails().empty());
    });
}

TEST_F(AutoBlockList, ExpiredAndUnusedRecordsArePurgedAtTheNextAddition)
{
    policy("3", "5", "2", "no");
    const uint32_t t = now();
    sb().write(kList, record(t - 3 * kDay, "10.0.0.1") + record(t - kDay, "10.0.0.2") + record(0, "10.0.0.3") +
                          record(t, "0.0.0.0") + record(t - 3 * kDay, "10.0.0.4"));
    in_sandbox([] {
        // An address whose record expired is blocked anew.
        ASSERT_EQ(KIVOAutoBlockIPAdd("10.0.0.4"), 0);
        // Its expired record does not count as blocked, so the event is logged again, while the
        // mail stays off as the policy says "no".
        EXPECT_EQ(events().size(), 1u);
        EXPECT_TRUE(mails().empty());
    });
    const std::vector<Entry> list = entries(sb().read(kList));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (Entry{t - kDay, "10.0.0.2"}));
    EXPECT_EQ(list[1].address, "10.0.0.4");
}

TEST_F(AutoBlockList, ListIsReadableByAllAndWritableByRootOnly)
{
    // The list starts writable by everyone; the addition must leave it at 0644 and remove its
    // temporary file.
    sb().write(kList, record(now(), "10.0.0.9"), 0666);
    in_sandbox([] {
        // With umask cleared the process mask cannot remove bits, so the 0644 checked afterwards
        // comes from the code under test alone.
        const mode_t old = umask(0);
        EXPECT_EQ(KIVOAutoBlockIPAdd("10.0.0.1"), 0);
        umask(old);
    });
    EXPECT_EQ(sb().mode(kList), 0644u);
    EXPECT_FALSE(sb().exists("/etc/kivoIPs.deny.tmp"));
}

// No list exists: the first addition creates it with its one record and the same 0644 mode.
TEST_F(AutoBlockList, FirstAdditionCreatesTheList)
{
    in_sandbox([] {
        const mode_t old = umask(0);
        EXPECT_EQ(KIVOAutoBlockIPAdd("172.16.5.4"), 0);
        umask(old);
    });
    EXPECT_EQ(entries(sb().read(kList)).size(), 1u);
    EXPECT_EQ(sb().mode(kList), 0644u);
}

// A text passed to the addition and the error code SLIBErrorGet must then report.
struct BadAddress {
    const char *text;
    int code;
};

class AutoBlockBadAddress : public AutoBlockTest, public ::testing::WithParamInterface<BadAddress> {};

// Each refused text returns -1, logs no event and leaves the list byte for byte as it was.
TEST_P(AutoBlockBadAddress, IsRefusedAndTheListStays)
{
    const std::string old = record(now(), "10.0.0.9");
    sb().write(kList, old);
    const BadAddress bad = GetParam();
    in_sandbox([bad] {
        EXPECT_EQ(KIVOAutoBlockIPAdd(bad.text), -1);
        EXPECT_EQ(SLIBErrorGet(), bad.code);
        EXPECT_TRUE(events().empty());
    });
    EXPECT_EQ(sb().read(kList), old);
}

INSTANTIATE_TEST_SUITE_P(Texts, AutoBlockBadAddress,
                         ::testing::Values(BadAddress{nullptr, ERR_BAD_PARAMETER},
                                           BadAddress{"ftp.example.com", ERR_BAD_IP_ADDRESS},
                                           BadAddress{"10.0.0", ERR_BAD_IP_ADDRESS},
                                           BadAddress{"10.0.0.256", ERR_BAD_IP_ADDRESS},
                                           BadAddress{"0.0.0.0", ERR_BAD_IP_ADDRESS}));

// A damaged list (a size that is not a whole number of records) is refused as it is: nothing
// is read or written past its end and it is not replaced.
class AutoBlockDamagedList : public AutoBlockTest, public ::testing::WithParamInterface<size_t> {};

// For example size 9 gives one whole record and one 0x7f byte, size 7 no record and seven filler
// bytes; both the addition and a direct find with the file's true size must refuse it and log the
// 0x0D00 error.
TEST_P(AutoBlockDamagedList, IsRefusedUntouched)
{
    std::string damaged;
    // Whole records are appended only while one still fits, so the filler is always shorter than a
    // record.
    while (damaged.size() + 8 <= GetParam())
        damaged += record(now(), "10.1.2.3");
    damaged.append(GetParam() - damaged.size(), '\x7f');
    sb().write(kList, damaged);
    const int size = static_cast<int>(GetParam());
    in_sandbox([size] {
        EXPECT_EQ(KIVOAutoBlockIPAdd("10.0.0.1"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        AUTOBLOCK_MMAP_CONTEXT ctx = context(AUTOBLOCK_OP_FIND, size);
        const uint32_t key = ip("10.1.2.3");
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, &key), -1);
        EXPECT_TRUE(events().empty());
    });
    EXPECT_EQ(sb().read(kList), damaged);
    EXPECT_FALSE(sb().exists("/etc/kivoIPs.deny.tmp"));
    EXPECT_TRUE(logged_containing("AutoBlockIMmapProcess() failed, kivoerr=[0x0D00]")) << all_messages();
}

// 1 and 7 are less than one record, 9 just over one, and the last three lie around the 65536 bytes
// that the large-list comment ties to one mapping window.
INSTANTIATE_TEST_SUITE_P(Sizes, AutoBlockDamagedList, ::testing::Values(1u, 7u, 9u, 65535u, 65537u, 65543u));

// The file holds eight bytes but the context claims 65536; the size is refused with a
// bad-parameter error rather than read past the end.
TEST_F(AutoBlockList, SizeBeyondTheFileIsRefused)
{
    sb().write(kList, record(now(), "10.1.2.3"));
    in_sandbox([] {
        AUTOBLOCK_MMAP_CONTEXT ctx = context(AUTOBLOCK_OP_FIND, 65536);
        const uint32_t key = ip("10.1.2.3");
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, &key), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
}

// Records across several mapping windows: 10000 records, the last one beyond the first 65536 bytes.
std::string large_list(uint32_t t)
{
    std::string bytes;
    for (int i = 0; i < 10000; ++i) {
        const std::string address = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        bytes += record(t, address.c_str());
    }
    return bytes;
}

// The last large-list record sits at byte 79992, beyond the first 65536, and the eleventh-day
// record after it is older than the two-day expiry, so it is not found.
TEST_F(AutoBlockList, FindLooksAtCurrentRecordsFromTheStartOffset)
{
    const uint32_t t = now();
    sb().write(kList, large_list(t) + record(t - 10 * kDay, "192.168.9.9"));
    in_sandbox([] {
        // 10001 records of 8 bytes each is 80008, exactly the file's length.
        const int size = 10001 * 8;
        AUTOBLOCK_MMAP_CONTEXT ctx = context(AUTOBLOCK_OP_FIND, size);
        ctx.expireSeconds = 2 * static_cast<int>(kDay);
        const uint32_t last = ip("10.0.39.250");
        const uint32_t first = ip("10.0.0.1");
        const uint32_t expired = ip("192.168.9.9");
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, &last), 1);
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, &first), 1);
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, &expired), 0);
        ctx.start = 8;
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, &first), 0);
    });
}

TEST_F(AutoBlockList, RemoveZeroesInPlaceAndCopyLeavesOutTheKeyList)
{
    const uint32_t t = now();
    sb().write(kList, record(t, "10.0.0.1") + record(t, "10.0.0.2") + record(t, "10.0.0.3"));
    in_sandbox([t] {
        const uint32_t key = ip("10.0.0.2");
        // Zeroing needs a writable mapping of a file opened read-write; it overwrites the matching
        // record with eight zero bytes and keeps the file's length.
        AUTOBLOCK_MMAP_CONTEXT zero = context(AUTOBLOCK_OP_ZERO, 24, PROT_READ | PROT_WRITE, O_RDWR);
        EXPECT_EQ(AutoBlockIMmapProcess(&zero, -1, &key), 0);
        EXPECT_EQ(read_list(), record(t, "10.0.0.1") + std::string(8, '\0') + record(t, "10.0.0.3"));

        // Zeroing through a read-only mapping is refused, not attempted.
        AUTOBLOCK_MMAP_CONTEXT readOnly = context(AUTOBLOCK_OP_ZERO, 24);
        EXPECT_EQ(AutoBlockIMmapProcess(&readOnly, -1, &key), -1);

        // mkstemp rewrites the XXXXXX in place and returns an open descriptor, so the path must be
        // a writable array, not a literal.
        char path[] = "/tmp/copyXXXXXX";
        const int out = mkstemp(path);
        ASSERT_GE(out, 0);
        const uint32_t keys[] = {ip("10.0.0.3"), 0};
        AUTOBLOCK_MMAP_CONTEXT copy = context(AUTOBLOCK_OP_COPY_BUT_LIST, 24);
        EXPECT_EQ(AutoBlockIMmapProcess(&copy, out, keys), 0);
        close(out);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  record(t, "10.0.0.1"));
    });
}

int stop_at_second(uint32_t, uint32_t address)
{
    return address == ip("10.0.0.2") ? 1 : 0;
}

// A callback walk without a function, a copy without an output descriptor, an unknown operation
// and a null context are each refused with -1; the error code is checked after the last of them.
TEST_F(AutoBlockList, CallerFunctionStopsTheWalkAndMissingNeedsAreRefused)
{
    const uint32_t t = now();
    sb().write(kList, record(t, "10.0.0.1") + record(t, "10.0.0.2"));
    in_sandbox([] {
        AUTOBLOCK_MMAP_CONTEXT ctx = context(AUTOBLOCK_OP_CALLBACK, 16);
        ctx.fn = stop_at_second;
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, nullptr), 1);
        ctx.fn = nullptr;
        EXPECT_EQ(AutoBlockIMmapProcess(&ctx, -1, nullptr), -1);
        AUTOBLOCK_MMAP_CONTEXT copy = context(AUTOBLOCK_OP_COPY_BUT, 16);
        const uint32_t key = ip("10.0.0.1");
        EXPECT_EQ(AutoBlockIMmapProcess(&copy, -1, &key), -1);
        AUTOBLOCK_MMAP_CONTEXT unknown = context(7, 16);
        EXPECT_EQ(AutoBlockIMmapProcess(&unknown, -1, &key), -1);
        EXPECT_EQ(AutoBlockIMmapProcess(nullptr, -1, &key), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
}

TEST_F(AutoBlockList, MissingListIsNotFound)
{
    in_sandbox([] {
        // Opening a missing list does not create it: it fails and reports the file as not found.
        EXPECT_EQ(KIVOAutoBlockFileOpen(kList, O_RDONLY, LOCK_EX | LOCK_NB), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_FILE_NOT_FOUND);
    });
}

// Two processes adding at the same time: every address of both ends in the list.
TEST_F(AutoBlockList, ConcurrentAdditionsLoseNone)
{
    in_sandbox([] {
        constexpr int kEach = 40;
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = fork();
            if (children[c] == 0) {
                int failed = 0;
                for (int i = 1; i <= kEach; ++i) {
                    const std::string address = "10." + std::to_string(c + 1) + ".0." + std::to_string(i);
                    failed += KIVOAutoBlockIPAdd(address.c_str()) != 0;
                }
                // _exit skips the child's exit handlers and buffered output; the status is the
                // count of failed additions, at most 40, which fits an exit status.
                _exit(failed);
            }
        }
        for (pid_t child : children) {
            int status = -1;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // WIFEXITED is checked first because WEXITSTATUS means nothing for a child that was
            // killed.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::vector<std::string> found;
        for (const Entry &entry : entries(read_list()))
            found.push_back(entry.address);
        // Both sides are sorted because the records' order depends on how the two children
        // interleaved; a lost or doubled address makes the vectors differ.
        std::sort(found.begin(), found.end());
        std::vector<std::string> wanted;
        for (int c = 1; c <= 2; ++c)
            for (int i = 1; i <= kEach; ++i)
                wanted.push_back("10." + std::to_string(c) + ".0." + std::to_string(i));
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(found, wanted);
    });
    // Neither the children's additions nor the parent may leave any message in the sandbox's log.
    EXPECT_EQ(all_messages(), "");
}

// The list is replaced whole: a reader that opened it before an addition goes on reading the
// complete old list, and the path shows the complete new one.
TEST_F(AutoBlockList, ReplacedAtomically)
{
    const uint32_t t = now();
    // 10000 records, 80000 bytes, so the old list spans more than one mapping window.
    const std::string old = large_list(t);
    sb().write(kList, old);
    in_sandbox([&old] {
        const int reader = open(kList, O_RDONLY);
        ASSERT_GE(reader, 0);
        struct stat before {};
        ASSERT_EQ(fstat(reader, &before), 0);
        ASSERT_EQ(KIVOAutoBlockIPAdd("192.168.200.1"), 0);
        // The buffer is 16 bytes longer than the old list, so a read of the grown file would
        // return more than old.size() and fail the count check.
        std::string seen(old.size() + 16, '\0');
        EXPECT_EQ(pread(reader, seen.data(), seen.size(), 0), static_cast<ssize_t>(old.size()));
        seen.resize(old.size());
        EXPECT_EQ(seen, old);
        close(reader);
        struct stat after {};
        ASSERT_EQ(stat(kList, &after), 0);
        // A different inode shows the path now names a new file, while the descriptor opened
        // earlier still holds the old one.
        EXPECT_NE(after.st_ino, before.st_ino);
        const std::string now_list = read_list();
        ASSERT_EQ(now_list.size(), old.size() + 8);
        EXPECT_EQ(now_list.substr(0, old.size()), old);
    });
}

} // namespace
