// The package analysis over the appliance's and the package's settings (kivoinfo.conf, the two
// VERSION files), read at their fixed paths inside a sandbox entered once: it ends in one of its
// documented codes, gives the same answer twice, and lets a package through only when the platform
// matches, both majors are at least 2 and the package's build is newer than the running one.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <string>

#include <sdk/conf.h>

#include "analysis/analysis.h"
#include "fuzz_support.h"
#include "run/run.h"
#include "sandbox.h"

namespace {

constexpr const char *kWorkDir = "/volume1/upd@te";
constexpr const char *kPackageVersion = "/volume1/upd@te/VERSION";
constexpr const char *kInitialKivoinfo = "defaultfs=\"ext3\"\n";

std::string value_of(const char *path, const char *key)
{
    const int needed = SLIBFileGetKeyValue(path, key, nullptr, 0, 0);
    if (needed <= 0)
        return "";
    std::string value(static_cast<size_t>(needed), '\0');
    FUZZ_CHECK(SLIBFileGetKeyValue(path, key, value.data(), needed, 0) == needed);
    value.resize(static_cast<size_t>(needed) - 1);
    return value;
}

void write_file(const char *path, const std::string &text)
{
    slib::File out(fopen(path, "we"));
    FUZZ_CHECK(out && fwrite(text.data(), 1, text.size(), out.get()) == text.size());
}

bool allowed(int code)
{
    switch (code) {
    case UPDT_OK: case UPDT_ERR_OLD_VERSION: case UPDT_ERR_NEW_VERSION: case UPDT_ERR_OLD_UNIQUE:
    case UPDT_ERR_NEW_UNIQUE: case UPDT_ERR_NOT_NEWER: case UPDT_ERR_PLATFORM: case UPDT_ERR_OLD_MAJOR:
    case UPDT_ERR_NO_SPACE: case UPDT_ERR_DEFAULTFS:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Lives as long as the process: the process runs inside it from here on.
    static storalis::test::Sandbox sandbox;
    sandbox.write("/etc/kivoinfo.conf", kInitialKivoinfo);
    sandbox.mkdir("/etc.defaults");
    sandbox.mkdir("/volume1/upd@te");
    sandbox.fake_tool("/bin/get_key_value", storalis::test::FakeTool{storalis::test::ToolReply{"no\n", "", 0}, {}, ""});
    sandbox.fake_tool("/sbin/sfdisk", storalis::test::FakeTool{storalis::test::ToolReply{"63 4000000 83\n", "", 0}, {}, ""});
    sandbox.enter();
    snprintf(UPDTDriverState()->workDir, sizeof(UPDTDriverState()->workDir), "%s", kWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    // Every input starts from the same appliance: what an earlier analysis wrote goes.
    write_file("/etc/kivoinfo.conf", kInitialKivoinfo);
    unlink("/var/log/kivoupdate.log");
    const uint8_t flags = in.byte();
    write_file("/etc.defaults/kivoinfo.conf", in.text('\x01'));
    write_file("/etc.defaults/VERSION", in.text('\x01'));
    write_file(kPackageVersion, in.all());
    UPDTDriverState()->junior = flags & 1;
    UPDTDriverState()->noInitrd = (flags >> 1) & 1;

    UPDT_FINDINGS first{}, second{};
    const int code = ErrUPDTIAnalyze_WholeSystem(&first);
    FUZZ_CHECK(allowed(code));
    FUZZ_CHECK(first.mtdBuffer == 0 || first.mtdBuffer == 1);
    FUZZ_CHECK(ErrUPDTIAnalyze_WholeSystem(&second) == code);
    if (code != UPDT_OK)
        return 0;
    const std::string old_id = value_of("/etc.defaults/kivoinfo.conf", "unique");
    const std::string new_id = value_of(kPackageVersion, "unique");
    FUZZ_CHECK(!old_id.empty() && !new_id.empty() && strncasecmp(old_id.c_str(), new_id.c_str(), 32) == 0);
    FUZZ_CHECK(atoi(value_of("/etc.defaults/VERSION", "majorversion").c_str()) >= 2);
    FUZZ_CHECK(atoi(value_of(kPackageVersion, "majorversion").c_str()) >= 2);
    FUZZ_CHECK(atoi(value_of(kPackageVersion, "buildnumber").c_str()) >
               atoi(value_of("/etc.defaults/VERSION", "buildnumber").c_str()));
    return 0;
}
