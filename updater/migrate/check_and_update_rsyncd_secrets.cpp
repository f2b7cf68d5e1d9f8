/*
 * Rewrites /etc/rsyncd.secrets so that every kept "account|secret" line holds its secret in
 * Base64. The public function first sets the file's owner and mode, then opens a rewrite from the
 * real file to a temporary path. Each line goes through ConvertLine, and the temporary file is
 * installed over the original. Lines without a bar are dropped, and secrets that already decode as
 * Base64 stay as they are. Failures are only logged, and the result is 0 either way.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <sdk/backup.h>
#include <sdk/internal/rewrite.h>
#include <sdk/strutil.h>

#include "run/run.h"

namespace {

constexpr const char *kName = "CheckAndUpdateRsyncdSecrets";
constexpr const char *kTempPath = "/etc/rsyncd.secrets.tmp";

bool IsBase64(const std::string &text)
{
    // Decoded Base64 is never longer than its text, so a buffer of the text's size is big enough;
    // only a result of 1 counts as valid.
    std::string decoded(text.size(), '\0');
    int room = static_cast<int>(decoded.size());
    return Base64Decode(text.c_str(), static_cast<int>(text.size()), decoded.data(), &room) == 1;
}

// The line as the new release stores it: "<account>|<Base64 secret>". Empty when the line
// is dropped. Secrets never reach the log, not even at debug level.
std::string ConvertLine(char *line)
{
    if (SLIBStrTrimSpace(line, nullptr) < 0) {
        SLIBLog(LOG_ERR, "%s (%s):%d SLIBStrTrimSpace() failed! errno=[0x%04X]", UPDT_SOURCE, kName, __LINE__,
                SLIBErrorGet());
        return {};
    }
    const std::string_view text(line);
    // Only the first bar splits the line: "a|b|c" gives account "a" and secret "b|c".
    const size_t bar = text.find('|');
    if (bar == std::string_view::npos) {
        return {};
    }
    const std::string account(text.substr(0, bar));
    const std::string secret(text.substr(bar + 1));
    if (IsBase64(secret)) {
        return account + "|" + secret + "\n";
    }
    const char *encoded = SzBase64EncodeOneLine(secret.c_str(), static_cast<int>(secret.size()));
    if (encoded == nullptr) {
        // Too long for the encoder: kept as it was rather than losing the account.
        SLIBLog(LOG_ERR, "%s (%s):%d SzBase64EncodeOneLine() failed! account=[%s], kept unchanged", UPDT_SOURCE,
                kName, __LINE__, account.c_str());
        return std::string(text) + "\n";
    }
    return account + "|" + encoded + "\n";
}

int ConvertAll(slib::Rewrite &rewrite)
{
    slib::LineReader reader(rewrite.in());
    std::string_view line;
    while (reader.next(line)) {
        const std::string converted = ConvertLine(reader.buffer());
        // An empty result marks a dropped line, so nothing is written for it.
        if (!converted.empty() && rewrite.write(converted) != 0) {
            return -1;
        }
    }
    // A read error also ends the loop; reader.failed() separates it from end of file, so a partial
    // copy is never installed.
    return reader.failed() ? -1 : 0;
}

}  // namespace

extern "C" int CheckAndUpdateRsyncdSecrets(void)
{
    return SLIB_NO_THROW(0, [] {
        // The rewrite takes owner and mode from the file it replaces.
        UPDTProtectRsyncdSecrets();
        slib::Rewrite rewrite;
        if (rewrite.open(KIVO_RSYNCD_SECRETS_PATH, kTempPath) != 0) {
            // A nonzero open_errno() means the source failed to open; otherwise the failure came
            // from the temporary file, and errno is restored so that %m prints the matching text.
            const int err = rewrite.open_errno() != 0 ? rewrite.open_errno() : errno;
            const char *failed = rewrite.open_errno() != 0 ? KIVO_RSYNCD_SECRETS_PATH : kTempPath;
            errno = err;
            SLIBLog(LOG_ERR, "%s (%s):%d fail to open [%s]! errno=%d/%m", UPDT_SOURCE, kName, __LINE__, failed, err);
            return 0;
        }
        if (ConvertAll(rewrite) != 0 || rewrite.sync() != 0) {
            SLIBLog(LOG_ERR, "%s (%s):%d failed to write %s", UPDT_SOURCE, kName, __LINE__, kTempPath);
            return 0;
        }
        if (rewrite.install() != 0) {
            SLIBLog(LOG_WARNING, "%s (%s):%d rename %s file failed! errno=%d/%m", UPDT_SOURCE, kName, __LINE__,
                    kTempPath, errno);
        }
        return 0;
    });
}
