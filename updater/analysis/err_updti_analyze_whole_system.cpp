/*
 * Decides whether the package may replace the running build, and records what the run must do for
 * that old build. Analyze first checks the package's VERSION file in the run's work directory,
 * then reads the platform ids and releases from the factory settings and both VERSION files. It
 * compares them, then applies the build-dependent rules: the /writeable save, FIS recovery, the
 * MTD buffer, the space check and the migration gates. Each step returns an UPDT_ERR code, and the
 * first failure stops the chain while the flags set so far are kept. The exported wrapper starts
 * mtdBuffer at 1, maps an out-of-memory result to a no-space refusal, and copies the findings out
 * whatever the result.
 */
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sdk/conf.h>
#include <sdk/internal/toolkit.h>

#include "analysis/analysis.h"
#include "run/run.h"
#include <sdk/internal/toolkit.h>

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "ErrUPDTIAnalyze_WholeSystem";
// Failures to read this file are reported as UPDT_ERR_OLD_VERSION; the package's file gives
// UPDT_ERR_NEW_VERSION instead.
constexpr const char *kOldVersionFile = "/etc.defaults/VERSION";
constexpr const char *kWriteableDir = "/writeable";
constexpr const char *kLocalBackupConf = "/etc/kivolocalbkp.conf";
// This platform is one of the writeable platforms and also gates FIS recovery.
constexpr const char *kX7K2PlusId = "kivotech_powerpc_x7k2+_1hd";
// Ids are compared case-insensitively on at most this many characters, so two ids sharing their
// first 32 characters count as the same platform.
constexpr size_t kIdCompareLength = 32;
// The build limits are inclusive: at most 261 for the writeable rule, exactly 284 for FIS
// recovery, at most 350 for no MTD buffer, and at most 865 for the bond0 check.
constexpr int kLastWriteableBuild = 261;
constexpr int kFisRecoveryBuild = 284;
constexpr int kLastNoMtdBufferBuild = 350;
constexpr int kLastBond0MtuBuild = 865;
constexpr unsigned long long kWriteableMinMiB = 2;

// A release as the VERSION files give it; the texts are logged as read.
struct Release {
    // The texts are kept for the upgrade log line; the numbers below are parsed from them.
    char major[5] = "";
    char minor[5] = "";
    char phase[17] = "";
    char build[9] = "";
    int majorNumber = 0;
    int buildNumber = 0;
};

bool ReadKey(const char *path, const char *key, char *buf, int size)
{
    // Only a positive return counts as found; zero and negative results both read as a missing
    // key.
    return SLIBFileGetKeyValue(path, key, buf, size, 0) > 0;
}

template <size_t N>
bool ReadKey(const char *path, const char *key, char (&buf)[N])
{
    // The array's own size is passed, so a caller cannot pass a length that disagrees with its
    // buffer.
    return ReadKey(path, key, buf, static_cast<int>(N));
}

// Platform ids are compared on their first 32 characters only, so an id is
// read whole whatever its length.
bool ReadPlatformId(const char *path, std::string &id)
{
    // A first call with no buffer asks for the length; the second call reads into a buffer of
    // exactly that size.
    const int needed = SLIBFileGetKeyValue(path, "unique", nullptr, 0, 0);
    if (needed <= 0) {
        return false;
    }
    std::string value(static_cast<size_t>(needed), '\0');
    const int got = SLIBFileGetKeyValue(path, "unique", value.data(), needed, 0);
    if (got <= 0) {
        return false;
    }
    // Dropping the last counted byte treats it as the terminator. A return of 27 leaves a
    // 26-character id.
    value.resize(static_cast<size_t>(got) - 1);
    id = std::move(value);
    return true;
}

int ToInt(const char *text)
{
    // There is no error check, so non-numeric text gives 0, which the callers reject, and "12abc"
    // gives 12.
    return static_cast<int>(strtol(text, nullptr, 10));
}

bool PackageVersionFileUsable(const std::string &path)
{
    struct stat st {};
    // The file must be regular, readable by its owner and non-empty; a directory or an empty file
    // is refused.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR) != 0 && st.st_size > 0;
}

int ReadRunningRelease(Release &rel)
{
    if (!ReadKey(kOldVersionFile, "majorversion", rel.major)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read major version");
        return UPDT_ERR_OLD_VERSION;
    }
    if (!ReadKey(kOldVersionFile, "minorversion", rel.minor)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read minor version");
        return UPDT_ERR_OLD_VERSION;
    }
    if (!ReadKey(kOldVersionFile, "buildphase", rel.phase)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read buildphase");
        return UPDT_ERR_OLD_VERSION;
    }
    if (!ReadKey(kOldVersionFile, "buildnumber", rel.build)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read buildnumber");
        return UPDT_ERR_OLD_VERSION;
    }
    rel.majorNumber = ToInt(rel.major);
    rel.buildNumber = ToInt(rel.build);
    // Zero rejects both a missing number and text that does not start with digits.
    if (rel.majorNumber == 0 || rel.buildNumber == 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "buildnumber or major version == 0");
        return UPDT_ERR_OLD_VERSION;
    }
    return UPDT_OK;
}

int ReadPackageRelease(const char *path, Release &rel, long long &extractKB)
{
    if (!ReadKey(path, "majorversion", rel.major)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read new major version");
        return UPDT_ERR_NEW_VERSION;
    }
    if (!ReadKey(path, "minorversion", rel.minor)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read new minor version");
        return UPDT_ERR_NEW_VERSION;
    }
    if (!ReadKey(path, "buildphase", rel.phase)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read new build phase");
        return UPDT_ERR_NEW_VERSION;
    }
    if (!ReadKey(path, "buildnumber", rel.build)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to read new build number");
        return UPDT_ERR_NEW_VERSION;
    }
    char extract[128];
    if (!ReadKey(path, "extractsize", extract)) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get patch size");
        return UPDT_ERR_NEW_VERSION;
    }
    rel.majorNumber = ToInt(rel.major);
    rel.buildNumber = ToInt(rel.build);
    // extractsize is taken in KiB for UPDTCheckSpace; non-numeric text gives 0 and is not refused
    // here.
    extractKB = strtoll(extract, nullptr, 10);
    if (rel.majorNumber == 0 || rel.buildNumber == 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "buildnumber or major version == 0");
        return UPDT_ERR_NEW_VERSION;
    }
    return UPDT_OK;
}

int CompareReleases(const Release &oldRel, const Release &newRel, const std::string &oldId,
                    const std::string &newId)
{
    // Both majors must be at least 2, but the log names only the old one.
    if (oldRel.majorNumber < 2 || newRel.majorNumber < 2) {
        UPDT_LOG_AT(LOG_ERR, "orgMajorVersion=%d", oldRel.majorNumber);
        return UPDT_ERR_OLD_MAJOR;
    }
    // Only build numbers decide whether the package is newer: 400 to 400 is refused, 400 to 500
    // passes, whatever the minor versions say.
    if (newRel.buildNumber <= oldRel.buildNumber) {
        SLIB_LOG_AS(kName, LOG_ERR, "orgBuildNumber = %d, newBuildNumber=%d",
                oldRel.buildNumber, newRel.buildNumber);
        return UPDT_ERR_NOT_NEWER;
    }
    // An empty id on either side refuses the package, even though two empty ids would compare
    // equal.
    if (oldId.empty() || newId.empty() || strncasecmp(oldId.c_str(), newId.c_str(), kIdCompareLength) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "szOrgCompany = [%s], szNewCompany=[%s]",
                oldId.c_str(), newId.c_str());
        return UPDT_ERR_PLATFORM;
    }
    return UPDT_OK;
}

bool IsWriteablePlatform(const std::string &id)
{
    static constexpr const char *kPlatforms[] = {"morvale_ixp420_1hd", "kivotech_ixp420_1hd", kX7K2PlusId,
                                                 "morvale_powerpc_1hd"};
    for (const char *platform : kPlatforms) {
        // Here the whole id must match, case-insensitively, unlike the 32-character prefix
        // compare.
        if (strcasecmp(id.c_str(), platform) == 0) {
            return true;
        }
    }
    return false;
}

bool WriteableDirOpens()
{
    return slib::Dir(opendir(kWriteableDir)) != nullptr;
}

// Makes sure /etc/kivoinfo.conf names the file system of the data partition:
// the settings file, then its factory copy, then "reiserfs".
int EnsureDefaultFs()
{
    char fs[80];
    if (ReadKey(SLIB_KIVOINFO_PATH, "defaultfs", fs)) {
        return UPDT_OK;
    }
    SLIBLog(LOG_ERR, "%s:%d(%s): can not get [%s] in [%s]", UPDT_SOURCE, __LINE__, kName,
            "defaultfs", SLIB_KIVOINFO_PATH);
    if (!ReadKey(SLIB_KIVOINFO_DEFAULTS_PATH, "defaultfs", fs)) {
        SLIBLog(LOG_ERR, "%s:%d(%s): can not get [%s] in [%s]", UPDT_SOURCE, __LINE__, kName,
                "defaultfs", SLIB_KIVOINFO_DEFAULTS_PATH);
        // reiserfs is used only when neither file has the key; the chosen value is then written to
        // the settings file.
        snprintf(fs, sizeof(fs), "%s", "reiserfs");
    }
    if (SLIBFileSetKeyValue(SLIB_KIVOINFO_PATH, "defaultfs", fs, SLIB_KEY_QUOTED_VALUE_FORMAT) <= 0) {
        SLIBLog(LOG_ERR, "%s:%d(%s): can not set [%s=%s] to %s", UPDT_SOURCE, __LINE__, kName,
                "defaultfs", fs, SLIB_KIVOINFO_PATH);
        return UPDT_ERR_DEFAULTFS;
    }
    return UPDT_OK;
}

bool WriteableTooFull()
{
    struct statfs fs {};
    if (statfs(kWriteableDir, &fs) != 0) {
        // If statfs fails, the directory counts as not too full.
        return false;
    }
    // f_bavail counts blocks free to unprivileged users, and the shift rounds down to whole MiB,
    // so 1.9 MiB free reads as 1 and is too little.
    const unsigned long long freeMiB =
        (static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_bsize)) >> 20;
    return freeMiB < kWriteableMinMiB;
}

// Old releases of four platforms keep their configuration under /writeable;
// it is saved to the volume after flashing.
int ApplyWriteableRule(int oldBuild, const std::string &newId, UPDT_DUE_FLAGS &due)
{
    // The rule applies only when all three hold: old build at most 261, a listed platform, and
    // /writeable opens.
    if (oldBuild > kLastWriteableBuild || !IsWriteablePlatform(newId) || !WriteableDirOpens()) {
        return UPDT_OK;
    }
    // savedConfig is set before the checks below, so it stays in the findings even when one of
    // them refuses the update.
    due.savedConfig = 1;
    if (const int code = EnsureDefaultFs(); code != UPDT_OK) {
        return code;
    }
    return WriteableTooFull() ? UPDT_ERR_NO_SPACE : UPDT_OK;
}

void SetMigrationGates(int oldBuild, UPDT_DUE_FLAGS &due)
{
    const int usbConfExists = access(kLocalBackupConf, F_OK) == 0 ? 1 : 0;
    // The bond0 check runs only for old builds up to 865; newer builds pass 0.
    const int bond0Only = oldBuild <= kLastBond0MtuBuild ? UPDTIsBond0OnlyWithoutMtu() : 0;
    UPDTSetDueFlags(&due, oldBuild, usbConfExists, bond0Only);
}

void LogUpgrade(const Release &oldRel, const Release &newRel)
{
    char line[128];
    // snprintf cuts the line at 127 characters if the texts are long.
    snprintf(line, sizeof(line), "Upgrade from version %s.%s.%s.%s to version %s.%s.%s.%s", oldRel.major,
             oldRel.minor, oldRel.phase, oldRel.build, newRel.major, newRel.minor, newRel.phase, newRel.build);
    UPDTLog(line);
}

int Analyze(UPDT_FINDINGS &findings)
{
    // This relies on the run state's workDir being set before the analysis runs.
    const std::string versionPath = std::string(UPDTState()->workDir) + "/" + UPDT_VERSION_FILE;
    if (!PackageVersionFileUsable(versionPath)) {
        SLIB_LOG_AS(kName, LOG_ERR, "the file [%s]", versionPath.c_str());
        return UPDT_ERR_NEW_VERSION;
    }
    std::string oldId;
    // The reads are ordered, so the code returned names the first file that failed.
    if (!ReadPlatformId(SLIB_KIVOINFO_DEFAULTS_PATH, oldId)) {
        return UPDT_ERR_OLD_UNIQUE;
    }
    Release oldRel;
    if (const int code = ReadRunningRelease(oldRel); code != UPDT_OK) {
        return code;
    }
    std::string newId;
    if (!ReadPlatformId(versionPath.c_str(), newId)) {
        return UPDT_ERR_NEW_UNIQUE;
    }
    Release newRel;
    long long extractKB = 0;
    if (const int code = ReadPackageRelease(versionPath.c_str(), newRel, extractKB); code != UPDT_OK) {
        return code;
    }
    if (const int code = CompareReleases(oldRel, newRel, oldId, newId); code != UPDT_OK) {
        return code;
    }
    const int oldBuild = oldRel.buildNumber;
    if (const int code = ApplyWriteableRule(oldBuild, newId, findings.due); code != UPDT_OK) {
        return code;
    }
    // All three must hold: build exactly 284, a junior run, and the x7k2+ id as the old platform.
    if (oldBuild == kFisRecoveryBuild && UPDTState()->junior &&
        strncasecmp(oldId.c_str(), kX7K2PlusId, kIdCompareLength) == 0) {
        findings.due.fisRecovery = 1;
    }
    if (oldBuild <= kLastNoMtdBufferBuild) {
        // This only ever clears the flag; the wrapper's starting value of 1 stands for newer
        // builds.
        findings.mtdBuffer = 0;
    }
    if (!UPDTCheckSpace(extractKB)) {
        // An extra message is recorded before the refusal so the no-space reason can be reported.
        UPDTSetExtraMsg(UPDT_MSG_NO_SPACE);
        return UPDT_ERR_NO_SPACE;
    }
    // When noInitrd is set, the migration gates are skipped and only the writeable and FIS flags
    // can be due.
    if (!UPDTState()->noInitrd) {
        SetMigrationGates(oldBuild, findings.due);
    }
    // The upgrade line is logged only when every check passed.
    LogUpgrade(oldRel, newRel);
    return UPDT_OK;
}

}  // namespace

extern "C" int ErrUPDTIAnalyze_WholeSystem(UPDT_FINDINGS *findings)
{
    UPDT_FINDINGS found{};
    found.mtdBuffer = 1;
    constexpr int kOutOfMemory = -1;
    // -1 is the value SLIB_NO_THROW gives in place of Analyze's result. It is logged as out of
    // memory and refused as UPDT_ERR_NO_SPACE.
    const int code = SLIB_NO_THROW(kOutOfMemory, [&] { return Analyze(found); });
    // A null findings pointer is allowed; the result code is still returned.
    if (findings != nullptr) {
        *findings = found;
    }
    if (code == kOutOfMemory) {
        SLIB_LOG_FN(LOG_ERR, "out of memory");
        return UPDT_ERR_NO_SPACE;
    }
    return code;
}
