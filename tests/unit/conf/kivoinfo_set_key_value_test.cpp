// Setting keys of the system settings file under its lock, from several processes at once.
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/lock.h>

#include "conf_fixture.h"
#include "sandboxed.h"

namespace {

using KivoinfoTest = conf_test::SandboxedTest;

// Four processes each set 25 keys, so 100 distinct keys must end up in the file.
constexpr int processes = 4;
constexpr int keys_each = 25;

// Process 2 and key 7 give "p2_k7", so no two processes write the same key.
std::string key_name(int process, int key)
{
    std::string name = "p";
    name += std::to_string(process);
    name += "_k";
    name += std::to_string(key);
    return name;
}

TEST_F(KivoinfoTest, SetsQuotedValueKeepingFile)
{
    // The file starts with a comment and a key padded with blanks, at mode 0600.
    sb_->write("/etc/kivoinfo.conf", "# settings\n  language  = \"enu\"\nhostname=\"nas\"\n", 0600);
    in_sandbox([] {
        EXPECT_EQ(KIVOINFOSetKeyValue("language", "ger"), 0);
        EXPECT_EQ(KIVOINFOSetKeyValue("timezone", "Berlin"), 0);
        // The existing key is rewritten in its own line. The blanks before '=' stay, the blanks
        // after it go, and the value is quoted. The new key is appended at the end, and the file
        // mode stays 0600.
        EXPECT_EQ(conf_test::read_file("/etc/kivoinfo.conf"),
                  "# settings\n  language  =\"ger\"\nhostname=\"nas\"\ntimezone=\"Berlin\"\n");
        EXPECT_EQ(conf_test::file_mode("/etc/kivoinfo.conf"), 0600u);
        EXPECT_EQ(KIVOINFOSetKeyValue(nullptr, "x"), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        // The lock was released each time.
        EXPECT_EQ(conf_test::in_child([] {
                      // The child first drops the lock state it inherited, then takes the write
                      // lock. Exit status 0 shows that no call above left the lock held.
                      SLIBFileLockCloseAll();
                      return ErrSLIBFileLock(SLIB_LOCK_KIVOINFO | SLIB_LOCK_WRITE, 0) == 0 ? 0 : 1;
                  }),
                  0);
    });
}

TEST_F(KivoinfoTest, ConcurrentWritersLoseNoKey)
{
    sb_->write("/etc/kivoinfo.conf", "hostname=\"nas\"\n");
    in_sandbox([] {
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            pid_t pid = fork();
            if (pid == 0) {
                int failures = 0;
                for (int k = 0; k < keys_each; ++k)
                    failures += KIVOINFOSetKeyValue(key_name(p, k).c_str(), std::to_string(k).c_str()) != 0;
                // _exit ends the child without running the exit handlers and stream flushes it
                // inherited from the test process. Any failed set gives status 1.
                _exit(failures == 0 ? 0 : 1);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            EXPECT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Once every child has exited, each of the 100 keys must be readable. A write that lost
        // another process's key would show here.
        char value[16];
        for (int p = 0; p < processes; ++p)
            for (int k = 0; k < keys_each; ++k)
                EXPECT_GT(SLIBFileGetKeyValue("/etc/kivoinfo.conf", key_name(p, k).c_str(), value, sizeof value, 0), 0)
                    << key_name(p, k);
        // The key present before the writers started must also survive.
        EXPECT_GT(SLIBFileGetKeyValue("/etc/kivoinfo.conf", "hostname", value, sizeof value, 0), 0);
    });
}

} // namespace
