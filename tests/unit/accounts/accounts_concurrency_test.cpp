// The user and group databases used by several processes at once: two processes create users
// (and two create groups) while a third reads the account files. Every change must land, the
// files must agree with each other and with the caches, and no read may see a half-written file.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sdk/group.h>
#include <sdk/user.h>

#include "accounts_fixture.h"

namespace {

using namespace accounts_test;

constexpr int kUsersPerWriter = 200;
constexpr int kGroupsPerWriter = 100;
constexpr const char *kReaderReport = "/tmp/reader.report";

std::string slurp(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The lines of a whole file: "" when it does not end in a line feed.
bool whole_lines(const std::string &text, std::vector<std::string> &lines)
{
    if (text.empty() || text.back() != '\n')
        return false;
    lines = split(text.substr(0, text.size() - 1), '\n');
    return true;
}

// What is wrong with one read of an account file ("" when it is whole and well-formed):
// every line has the file's number of fields (comment lines aside), and none is lost (the file
// only grows during the run, so a read never holds fewer entries than the one before).
struct FileShape {
    const char *path;
    size_t fields;
};
constexpr FileShape kShapes[] = {
    {kPasswd, 7}, {kShadow, 9}, {kUserConf, 3}, {kSmbPasswd, 7}, {kGroup, 4},
};

std::string check_read(const FileShape &shape, size_t &entries)
{
    const std::string text = slurp(shape.path);
    std::vector<std::string> lines;
    if (!whole_lines(text, lines))
        return std::string(shape.path) + " not whole: [" + text + "]";
    size_t count = 0;
    for (const std::string &line : lines) {
        if (line.starts_with("#"))
            continue;
        if (split(line, ':').size() != shape.fields)
            return std::string(shape.path) + " bad line [" + line + "]";
        ++count;
    }
    if (count < entries)
        return std::string(shape.path) + " lost entries: " + std::to_string(count) + " < " + std::to_string(entries);
    entries = count;
    return "";
}

// Reads every account file until stop becomes readable (closed); writes the number of reads
// and the first fault to kReaderReport. Exit status 0 when every read was whole.
int read_until(int stop)
{
    size_t entries[std::size(kShapes)] = {};
    long reads = 0;
    std::string fault;
    for (;;) {
        struct pollfd done = {stop, POLLIN, 0};
        const bool last = poll(&done, 1, 0) != 0;
        for (size_t i = 0; i < std::size(kShapes) && fault.empty(); ++i)
            fault = check_read(kShapes[i], entries[i]);
        ++reads;
        if (last || !fault.empty())
            break;
    }
    std::ofstream(kReaderReport) << reads << "\n" << fault;
    return fault.empty() ? 0 : 1;
}

std::string user_name(char writer, int i) { return std::string("u") + writer + std::to_string(i); }
std::string group_name(char writer, int i) { return std::string("g") + writer + std::to_string(i); }

// The locks are taken by polling for at most 5 seconds, so a writer that keeps changing the
// files can outlast a waiting one (0x0400): that change is tried again, as a caller of a busy
// database does. True when it landed; any other failure is reported.
bool until_not_busy(const std::string &what, const std::function<int()> &change)
{
    constexpr int kTries = 50;
    for (int i = 0; i < kTries; ++i) {
        if (change() == 0)
            return true;
        if (SLIBErrorGet() != ERR_LOCK_TIMEOUT)
            break;
    }
    fprintf(stderr, "creating %s failed: 0x%04X\n", what.c_str(), SLIBErrorGet());
    return false;
}

// Creates the writer's users, each with a free uid; the number that failed.
int create_users(char writer)
{
    int failed = 0;
    for (int i = 0; i < kUsersPerWriter; ++i) {
        std::string name = user_name(writer, i);
        char password[] = "secret";
        char empty[] = "";
        KIVOUSER from{name.data(), password, -1, -1, empty, empty, empty, -1, 0, empty, 0, 3, 0};
        KIVOUSER *user = nullptr;
        if (KIVOUserAlloc(&user, &from) != 0 || !until_not_busy(name, [&] { return KIVOUserSet(nullptr, user); }))
            ++failed;
        free(user);
    }
    return failed;
}

// Creates the writer's groups with the administrator as member; the number that failed.
int create_groups(char writer)
{
    int failed = 0;
    for (int i = 0; i < kGroupsPerWriter; ++i) {
        std::string name = group_name(writer, i);
        char admin[] = "admin";
        char *members[] = {admin, nullptr};
        KIVOGROUP group{name.data(), -1, members, KIVO_GROUP_TYPE_LOCAL, 0};
        if (!until_not_busy(name, [&] { return KIVOGroupSet(nullptr, &group); }))
            ++failed;
    }
    return failed;
}

pid_t spawn(const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

int exit_status(pid_t pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// name -> the field at index of each non-comment line.
std::map<std::string, std::string> field_by_name(const char *path, size_t index)
{
    std::map<std::string, std::string> out;
    for (const std::string &line : split(slurp(path), '\n')) {
        const std::vector<std::string> fields = split(line, ':');
        if (!line.empty() && !line.starts_with("#") && fields.size() > index)
            out[fields[0]] = fields[index];
    }
    return out;
}

using ConcurrentWriters = AccountsTest;

TEST_F(ConcurrentWriters, UsersAndGroupsOfTwoProcessesAllLandInAgreeingFiles)
{
    in_sandbox([] {
        int stop[2] = {-1, -1};
        ASSERT_EQ(pipe(stop), 0);
        const pid_t reader = spawn([&] {
            close(stop[1]);
            return read_until(stop[0]);
        });
        close(stop[0]);
        const pid_t writers[] = {spawn([] { return create_users('a'); }), spawn([] { return create_users('b'); }),
                                 spawn([] { return create_groups('a'); }), spawn([] { return create_groups('b'); })};
        for (const pid_t writer : writers)
            EXPECT_EQ(exit_status(writer), 0) << "failed creations in writer " << writer;
        close(stop[1]);
        EXPECT_EQ(exit_status(reader), 0) << slurp(kReaderReport);
        EXPECT_GT(std::stol(slurp(kReaderReport)), 1);

        // Every user is in all four files with one uid, and the database agrees.
        const auto uids = field_by_name(kPasswd, 2);
        const auto shadow = field_by_name(kShadow, 1);
        const auto misc = field_by_name(kUserConf, 1);
        const auto smb = field_by_name(kSmbPasswd, 1);
        std::set<std::string> seen_uids;
        for (const char writer : {'a', 'b'}) {
            for (int i = 0; i < kUsersPerWriter; ++i) {
                const std::string name = user_name(writer, i);
                ASSERT_TRUE(uids.contains(name)) << name;
                EXPECT_TRUE(seen_uids.insert(uids.at(name)).second) << name << " shares uid " << uids.at(name);
                EXPECT_TRUE(shadow.contains(name) && shadow.at(name).starts_with("$1$")) << name;
                EXPECT_EQ(misc.count(name), 1u) << name;
                EXPECT_EQ(smb.contains(name) ? smb.at(name) : "", uids.at(name)) << name;
                KIVOUSER *user = nullptr;
                ASSERT_EQ(KIVOUserGet(name.c_str(), &user), 0) << name;
                EXPECT_EQ(std::to_string(user->uid), uids.at(name)) << name;
                free(user);
            }
        }
        EXPECT_EQ(uids.size(), shadow.size());
        EXPECT_EQ(uids.size(), smb.size() + 1 + 1) << "smbpasswd holds every user but root and daemon";

        const auto gids = field_by_name(kGroup, 2);
        const auto members = field_by_name(kGroup, 3);
        std::set<std::string> seen_gids;
        for (const char writer : {'a', 'b'}) {
            for (int i = 0; i < kGroupsPerWriter; ++i) {
                const std::string name = group_name(writer, i);
                ASSERT_TRUE(gids.contains(name)) << name;
                EXPECT_TRUE(seen_gids.insert(gids.at(name)).second) << name << " shares gid " << gids.at(name);
                EXPECT_EQ(members.at(name), "admin") << name;
                KIVOGROUP *group = nullptr;
                ASSERT_EQ(KIVOGroupGet(name.c_str(), &group), 0) << name;
                EXPECT_EQ(std::to_string(group->gid), gids.at(name)) << name;
                free(group);
            }
        }
    });
}

}  // namespace
