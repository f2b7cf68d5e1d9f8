// The photo database step: which commands each old build gets (fake tools), and the step against
// a real PostgreSQL server started inside the sandbox.
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sdk/internal/toolkit.h>

#include "run/run.h"
#include "sandbox_fixture.h"

namespace {

using SandboxedTest = storalis::test::SandboxFixture;
using Calls = std::vector<std::vector<std::string>>;

constexpr const char *kSu = "/bin/su";
constexpr const char *kPgDump = "/usr/kivo/pgsql/bin/pg_dump";
constexpr const char *kIndex = "/usr/kivo/bin/kivoindex";
// The dumps go to a hidden directory on the first volume.
constexpr const char *kDumps = "/volume1/.@pgsql_upgrade";
constexpr const char *kPsqlPhoto = "/usr/kivo/pgsql/bin/psql photo -c ";

// The dump of a database that is not there fails.
constexpr const char *kPgDumpScript = "[ \"$5\" = surveillance ] && exit 1\necho \"-- dump of $5\"\n";

struct GateCase {
    int build;
    // The schema changes come before the drop, in the order shown by PhotoDbTest, where the drop
    // is call five of five.
    size_t suCalls;  // schema changes and the drop of the media database, as the database owner
    // Whether the four databases are dumped; build 883 and later get no dumps.
    bool dumps;
    // Whether kivoindex is asked to reindex everything with "-R all".
    bool due;
};

class PhotoGates : public SandboxedTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PhotoGates, CommandsOfTheOldBuild)
{
    const GateCase &c = GetParam();
    sb().fake_tool(kSu);
    sb().fake_tool(kPgDump, storalis::test::tool_script(kPgDumpScript));
    sb().fake_tool(kIndex);
    // The post-flash steps call this start script, so it is faked too.
    sb().fake_tool("/usr/kivo/etc/rc.d/S20pgsql.sh");
    sb().mkdir("/volume1");
    const int build = c.build;
    const storalis::test::RunResult run = sb().call([build] {
        // The driver state is cleared first so flags from an earlier run in the same process
        // cannot make extra steps due.
        UPDTResetState();
        UPDTSetDueFlags(&UPDTDriverState()->due, build, 0, 0);
        return UPDTRunPostFlashSteps();
    });
    EXPECT_TRUE(run.ok()) << run;
    EXPECT_EQ(sb().tool_calls(kSu).size(), c.suCalls);
    EXPECT_EQ(sb().tool_calls(kPgDump).size(), c.dumps ? 4u : 0u);
    EXPECT_EQ(sb().exists(kDumps), c.dumps);
    EXPECT_EQ(sb().tool_calls(kIndex), c.due ? Calls({{"-R", "all"}}) : Calls());
}

// 401 to 424: four schema changes and the drop; 425 to 481: two and the drop; 400 and 482 to 867:
// the drop alone; 868 to 882: dumps only.
INSTANTIATE_TEST_SUITE_P(Builds, PhotoGates,
                         ::testing::Values(GateCase{400, 1, true, true}, GateCase{401, 5, true, true},
                                           GateCase{424, 5, true, true}, GateCase{425, 3, true, true},
                                           GateCase{481, 3, true, true}, GateCase{482, 1, true, true},
                                           GateCase{867, 1, true, true}, GateCase{868, 0, true, true},
                                           GateCase{882, 0, true, true}, GateCase{883, 0, false, false}));

class PhotoDbTest : public SandboxedTest {};

TEST_F(PhotoDbTest, PhotoDatabaseCommandsRunWithoutAShell)
{
    sb().fake_tool(kSu);
    sb().fake_tool(kPgDump, storalis::test::tool_script(kPgDumpScript));
    sb().fake_tool(kIndex);
    sb().mkdir("/volume1");
    // Build 420 makes both photo bits due, so all five su commands are expected.
    const storalis::test::RunResult run = sb().call([] {
        UPDTResetState();
        UPDTSetDueFlags(&UPDTDriverState()->due, 420, 0, 0);
        return UpdatePhotoDatabase();
    });
    EXPECT_TRUE(run.ok()) << run;
    const Calls su = sb().tool_calls(kSu);
    ASSERT_EQ(su.size(), 5u);
    // Each command reaches su as one "-c" argument run under the database owner's login, with the
    // SQL in single quotes.
    EXPECT_EQ(su[0], (std::vector<std::string>{"-l", "admin", "-c",
                                               std::string(kPsqlPhoto) +
                                                   "'ALTER TABLE photo_image ALTER timetaken TYPE varchar(64)'"}));
    EXPECT_EQ(su[4], (std::vector<std::string>{"-l", "admin", "-c", "/usr/kivo/pgsql/bin/dropdb mediaserver"}));
    EXPECT_EQ(sb().tool_calls(kPgDump),
              (Calls{{"-C", "-o", "-U", "admin", "photo"},
                     {"-C", "-o", "-U", "admin", "download"},
                     {"-C", "-o", "-U", "admin", "surveillance"},
                     {"-C", "-o", "-U", "admin", "roundcubemail"}}));
    EXPECT_EQ(sb().read(std::string(kDumps) + "/photo.sql"), "-- dump of photo\n");
    EXPECT_EQ(sb().read(std::string(kDumps) + "/roundcubemail.sql"), "-- dump of roundcubemail\n");
    // The failed dump leaves no file, not even an empty one, and is logged by name.
    EXPECT_FALSE(sb().exists(std::string(kDumps) + "/surveillance.sql"));
    // Every record of the databases is in the dumps: root's alone.
    EXPECT_EQ(sb().mode(kDumps), 0700u);
    EXPECT_EQ(sb().mode(std::string(kDumps) + "/photo.sql"), 0600u);
    EXPECT_TRUE(logged_containing("Failed to dump database [surveillance]")) << all_messages();
    EXPECT_TRUE(logged("Update photo db to add video tables")) << all_messages();
}

// A dump file planted as a link is not followed.
TEST_F(PhotoDbTest, PlantedDumpLinkIsNotFollowed)
{
    sb().fake_tool(kPgDump, storalis::test::tool_script(kPgDumpScript));
    sb().write("/etc/victim", "keep\n");
    // sb().symlink puts a link at the dump path before the run; the dump must not write through
    // it.
    sb().symlink("/etc/victim", std::string(kDumps) + "/photo.sql");
    const storalis::test::RunResult run = sb().call([] {
        UPDTDumpDatabases("/volume1");
        return 0;
    });
    EXPECT_TRUE(run.ok()) << run;
    // The link's target is untouched, and the remaining databases are still dumped.
    EXPECT_EQ(sb().read("/etc/victim"), "keep\n");
    EXPECT_EQ(sb().read(std::string(kDumps) + "/download.sql"), "-- dump of download\n");
}

// ---- Against a real PostgreSQL ----

// The directory of Debian's PostgreSQL programs; "" when none is installed.
std::string PostgresBin()
{
    glob_t found{};
    std::string dir;
    // glob sorts its matches by default, and the last one in that order is chosen; no match leaves
    // dir empty.
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        dir = found.gl_pathv[found.gl_pathc - 1];
        // Drops the 7 characters of "/initdb", leaving the bin directory.
        dir.resize(dir.size() - std::string("/initdb").size());
    }
    globfree(&found);
    return dir;
}

// The appliance's PostgreSQL 8 tools took "WITH OIDS" and pg_dump's -o, which PostgreSQL 12 and
// later refuse: its psql and pg_dump stand in for them without those two, the rest unchanged.
std::string ToolStandIn(const std::string &program, bool dropOption)
{
    // The script rebuilds its arguments one at a time: each is shifted off and appended again with
    // " WITH OIDS" removed, and "-o" is skipped when dropOption is set. exec then replaces the
    // shell with the real program.
    return "#!/bin/sh\n"
           "for a; do shift\n" +
           std::string(dropOption ? "  [ \"$a\" = -o ] && continue\n" : "") +
           "  set -- \"$@\" \"$(printf '%s' \"$a\" | sed 's/ WITH OIDS//g')\"\n"
           "done\n"
           "exec " + program + " \"$@\"\n";
}

constexpr const char *kData = "/var/lib/pgtest";
constexpr const char *kSocketDir = "/var/run/postgresql";

// Output of a program run inside the sandbox; "<failed>" when it failed.
std::string Output(const std::vector<std::string> &argv)
{
    std::string out;
    slib::RunOptions options;
    // Every output line is appended to out, and returning true keeps the run going.
    options.on_output_line = [&out](std::string_view line) {
        out += line;
        return true;
    };
    // "<failed>" stands for any failing run, so callers check with ASSERT_NE or EXPECT_NE against
    // it.
    return slib::run_program(argv, options).succeeded() ? out : "<failed>";
}

class PostgresTest : public SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        bin_ = PostgresBin();
        // Without Debian's PostgreSQL the test is skipped, not failed.
        if (bin_.empty()) {
            GTEST_SKIP() << "PostgreSQL is not installed (./run installs it)";
        }
        // PostgreSQL refuses to run as root: the server runs as the appliance's database owner,
        // admin, added to the sandbox's own account files.
        sb().write("/etc/passwd", storalis::test::host_file("/etc/passwd") +
                                      "admin:x:1024:100:System default user:/home/admin:/bin/sh\n");
        sb().write("/etc/shadow", storalis::test::host_file("/etc/shadow") + "admin:*:19000:0:99999:7:::\n",
                   0640);
        sb().mkdir("/home/admin");
        sb().mkdir("/volume1");
        // psql only needs " WITH OIDS" removed; pg_dump also loses -o.
        sb().install("/usr/kivo/pgsql/bin/psql", ToolStandIn(bin_ + "/psql", false));
        sb().install(kPgDump, ToolStandIn(bin_ + "/pg_dump", true));
        sb().symlink(bin_ + "/dropdb", "/usr/kivo/pgsql/bin/dropdb");
        sb().fake_tool(kIndex);
    }

    // Starts a throw-away cluster reached only through its socket (no TCP), owned by admin.
    void StartServer() const
    {
        // The data directory must be 0700 and owned by admin, or initdb and the server refuse it.
        ASSERT_EQ(mkdir(kData, 0700), 0);
        ASSERT_EQ(chown(kData, 1024, 100), 0);
        // The socket directory may exist already, so mkdir's result is not checked; the chown is.
        mkdir(kSocketDir, 0755);
        ASSERT_EQ(chown(kSocketDir, 1024, 100), 0);
        // Trust authentication lets admin connect with no password, and --no-sync speeds up the
        // throw-away cluster.
        ASSERT_NE(Output({"/usr/sbin/runuser", "-u", "admin", "--", bin_ + "/initdb", "-D", kData, "-U", "admin",
                          "-A", "trust", "--no-sync", "--locale=C", "-E", "UTF8"}),
                  "<failed>");
        // -w waits until the server accepts connections; listen_addresses='' turns TCP off, so
        // clients reach it only through the socket in kSocketDir.
        ASSERT_NE(Output({"/usr/sbin/runuser", "-u", "admin", "--", bin_ + "/pg_ctl", "-D", kData, "-w", "-l",
                          std::string(kData) + "/server.log", "-o",
                          "-c listen_addresses='' -c unix_socket_directories=" + std::string(kSocketDir) +
                              " -c fsync=off -c dynamic_shared_memory_type=sysv",
                          "start"}),
                  "<failed>");
    }

    void StopServer() const
    {
        // Fast mode ends open sessions; the result is ignored so a stop failure does not hide the
        // test's own result.
        Output({"/usr/sbin/runuser", "-u", "admin", "--", bin_ + "/pg_ctl", "-D", kData, "-w", "-m", "fast", "stop"});
    }

    // Runs sql in database as admin; the rows, unaligned.
    std::string Sql(const std::string &database, const std::string &sql) const
    {
        // -X skips any psqlrc, and -A with -t prints bare rows with "|" between columns, which
        // gives results like "alice|f".
        return Output({bin_ + "/psql", "-X", "-q", "-A", "-t", "-U", "admin", "-d", database, "-c", sql});
    }

    // Debian's bin directory found in SetUp; empty means the test was skipped.
    std::string bin_;
};

// A photo database of an old release (build 420); surveillance was never created.
constexpr const char *kOldPhotoSchema =
    "CREATE TABLE photo_image(id serial PRIMARY KEY, path text, timetaken timestamp);"
    "CREATE TABLE photo_user(id serial PRIMARY KEY, name text);"
    "INSERT INTO photo_image(path, timetaken) VALUES ('/photo/a.jpg', '2008-05-06 07:08:09');"
    "INSERT INTO photo_user(name) VALUES ('alice');";

TEST_F(PostgresTest, OldSchemaIsUpdatedAndTheDatabasesDumped)
{
    storalis::test::RunOptions options;
    // Creating, changing and dumping real databases needs a longer timeout.
    options.timeout_seconds = 120;
    const storalis::test::RunResult run = sb().call([this] {
        StartServer();
        // An ASSERT inside StartServer only returns from StartServer, so the lambda checks here
        // and stops.
        if (::testing::Test::HasFatalFailure()) {
            return 1;
        }
        // mediaserver is created so the step has a database to drop.
        for (const char *database : {"photo", "download", "roundcubemail", "mediaserver"}) {
            EXPECT_NE(Sql("postgres", std::string("CREATE DATABASE ") + database), "<failed>") << database;
        }
        EXPECT_NE(Sql("photo", kOldPhotoSchema), "<failed>");
        UPDTResetState();
        UPDTSetDueFlags(&UPDTDriverState()->due, 420, 0, 0);
        EXPECT_EQ(UpdatePhotoDatabase(), 0);
        EXPECT_EQ(Sql("photo", "SELECT data_type, character_maximum_length FROM information_schema.columns "
                               "WHERE table_name = 'photo_image' AND column_name = 'timetaken'"),
                  "character varying|64\n");
        EXPECT_EQ(Sql("photo", "SELECT timetaken FROM photo_image"), "2008-05-06 07:08:09\n");
        // The step adds an admin column to photo_user; the existing row gets false.
        EXPECT_EQ(Sql("photo", "SELECT name, admin FROM photo_user"), "alice|f\n");
        EXPECT_EQ(Sql("photo", "SELECT tablename, tableowner FROM pg_tables WHERE tablename LIKE 'video%' "
                               "ORDER BY 1"),
                  "video_comment|admin\nvideo_desc|admin\n");
        EXPECT_EQ(Sql("photo", "SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                               "information_schema.columns WHERE table_name = 'video_comment'"),
                  "id,path,name,email,comment,date,updated\n");
        EXPECT_EQ(Sql("postgres", "SELECT datname FROM pg_database WHERE datname = 'mediaserver'"), "");
        // The server is stopped inside the sandbox, before the lambda returns.
        StopServer();
        return 0;
    }, options);
    EXPECT_TRUE(run.ok()) << run << all_messages();
    const std::string photo = sb().read(std::string(kDumps) + "/photo.sql");
    // The dumps are read after the run; -C puts CREATE DATABASE in each, and the photo dump must
    // hold the new table and the old row.
    EXPECT_NE(photo.find("CREATE DATABASE photo"), std::string::npos);
    EXPECT_NE(photo.find("CREATE TABLE public.video_desc"), std::string::npos);
    EXPECT_NE(photo.find("/photo/a.jpg"), std::string::npos);
    for (const char *database : {"download", "roundcubemail"}) {
        const std::string dump = sb().read(std::string(kDumps) + "/" + database + ".sql");
        EXPECT_NE(dump.find(std::string("CREATE DATABASE ") + database), std::string::npos) << database;
    }
    EXPECT_FALSE(sb().exists(std::string(kDumps) + "/surveillance.sql"));
    EXPECT_TRUE(logged_containing("Failed to dump database [surveillance]")) << all_messages();
}

}  // namespace
