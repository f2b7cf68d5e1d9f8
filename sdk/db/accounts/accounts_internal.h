// Pieces the user, group and share databases share: the opening and checking of their stores,
// the codes of failed file calls, and whether the appliance serves a Windows domain.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/db.h>
#include <sdk/internal/toolkit.h>

namespace slib::accounts {

// A store file smaller than this was never completely built.
inline constexpr long long kStoreMinSize = 8192;
// Stores holding password hashes are root's alone; the others readable by all.
inline constexpr mode_t kSecretStoreMode = 0600;
inline constexpr mode_t kStoreMode = 0644;

// Opens a store read-write; when that fails, creates it, marks it current (not deprecated) and
// sets created. NULL when it cannot be created either (logged "KIVOBDbOpen [path] failed").
SLIB_HIDDEN KIVOBDB *open_store(const std::string &path, bool duplicates, mode_t mode, bool &created);

// True, with the reason logged, when the store file is missing or too small to be complete.
SLIB_HIDDEN bool store_file_incomplete(const std::string &path);

// Sets the code of a failed stat of a text file (EACCES 0x0300, ENOMEM 0x0200, ENOENT 0x0600,
// else 0x2700); returns -1.
SLIB_HIDDEN int text_file_stat_failed(int err);
// Sets the code of a failed rename of a store file (EACCES 0x0300, else 0x2800); returns -1.
SLIB_HIDDEN int store_rename_failed(int err);

// True when SMB runs ("runsamba" of /etc/kivoinfo.conf) and the global section of smb.conf makes
// the appliance a domain member ("security" domain with "workgroup", or ads with "realm").
SLIB_HIDDEN bool is_domain_member();
// Records a failed load of the domain's users or groups in the system event log.
SLIB_HIDDEN void report_domain_build_failure();

// The rules group and share names share: not empty, no "-" or blank first, no blank last, only
// letters, digits, blank, "-", ".", "_" and bytes of 0x80 and above, at most max_chars characters.
SLIB_HIDDEN bool name_keeps_rules(const char *name, int max_chars);

} // namespace slib::accounts

namespace slib::accounts {

// Readers rebuild under a shared lock, so each process builds its stores under a temporary base
// of its own: tmp_base + "." + its process id.
SLIB_HIDDEN std::string private_tmp_base(const char *tmp_base);
// Unlinks the stores (tmp_base "." pid suffix, for the suffixes given) that rebuilding processes
// which no longer run left behind.
SLIB_HIDDEN void remove_abandoned_stores(const char *tmp_base, const std::vector<std::string_view> &suffixes);

} // namespace slib::accounts

namespace slib::accounts {

// The last id handed out ("#CURRENT_UID", "#CURRENT_GID"): 4 little-endian bytes under a key
// without NUL. get leaves the store's code (0x2000 when absent; 0xB200 for a value of another
// size); set fails with 0xB300.
// Calls put with every line of in, its line feed removed and cut at a NUL ("#" lines passed over when asked),
// until put fails. 0, or -1 (0x0A00 when reading failed).
SLIB_HIDDEN int for_each_line(FILE *in, bool skip_comments, const std::function<int(std::string_view)> &put);

// The fields of a line split at separator, empty ones included; they point into line.
SLIB_HIDDEN std::vector<std::string_view> split_fields(std::string_view line, char separator);

SLIB_HIDDEN int id_counter_get(KIVOBDB *store, std::string_view key, int &id);
SLIB_HIDDEN int id_counter_set(KIVOBDB *store, std::string_view key, int id);

} // namespace slib::accounts
