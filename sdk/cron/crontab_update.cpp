/*
 * Adds, replaces or removes a job's line in the system crontab, then asks crond to reload.
 * KIVOCrontabUpdate checks the key and line. update_crontab hands edit_job_line to SLIBFileRewrite
 * with a JobEdit as context. edit_job_line copies the old table through copy_with_job_edit, which
 * records in the JobEdit whether the job was found and whether reading failed, and log_failure
 * reads those flags to say which step failed.
 */
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include <sdk/conf.h>
#include <sdk/cron.h>

#include "cron_internal.h"

using namespace slib::cron;

namespace {

// State shared between the rewrite callback and the failure log: found is set on the first
// matching line, and read_failed is set when the line reader failed.
struct JobEdit {
    std::string_view command;
    const char *line;  // NULL: remove the job's line
    bool found = false;
    bool read_failed = false;
};

bool put(FILE *out, std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size())
        return true;
    SLIB_ERR(ERR_WRITE_FAILED);
    return false;
}

// Copies the table with the first line of the job replaced or dropped.
int copy_with_job_edit(FILE *in, FILE *out, JobEdit &edit, bool &last_open)
{
    slib::LineReader reader(in);
    std::string_view line;
    while (reader.next(line)) {
        if (!edit.found && is_job_line(line, edit.command)) {
            edit.found = true;
            // Only the first matching line is edited; later lines for the same job are copied
            // unchanged.
            if (edit.line != nullptr && (!put(out, edit.line) || !put(out, "\n")))
                return -1;
            continue;
        }
        // Tracks whether the last copied line lacks a line end, so an appended line does not run
        // on from it.
        last_open = line.back() != '\n';
        if (!put(out, line))
            return -1;
    }
    edit.read_failed = reader.failed();
    return reader.finish(0);
}

// The table with the job's line replaced or dropped, or the line appended.
int edit_job_line(FILE *in, FILE *out, void *context)
{
    auto &edit = *static_cast<JobEdit *>(context);
    bool last_open = false;
    // With no input table nothing is copied, and an added line becomes the only content.
    if (in != nullptr && copy_with_job_edit(in, out, edit, last_open) != 0)
        return -1;
    // Removing a job that is not there returns SLIB_REWRITE_KEEP instead of 0.
    if (edit.found || edit.line == nullptr)
        return edit.found ? 0 : SLIB_REWRITE_KEEP;
    if ((last_open && !put(out, "\n")) || !put(out, edit.line) || !put(out, "\n"))
        return -1;
    return 0;
}

bool has_line_break(const char *text)
{
    return std::string_view(text).find_first_of("\r\n") != std::string_view::npos;
}

bool crontab_missing()
{
    struct stat st;
    return stat(KIVO_CRONTAB_PATH, &st) != 0 && errno == ENOENT;
}

void log_failure(const JobEdit &edit)
{
    const int code = SLIBErrorGet();
    if (edit.read_failed)
        SLIBLog(LOG_ERR, "%s (%d) Failed to get line in crontab (0x%x)", "KIVOCrontabUpdate", __LINE__, code);
    else if (edit.line == nullptr)
        SLIBLog(LOG_ERR, "%s (%d) Failed to remove line in crontab (0x%x)", "KIVOCrontabUpdate", __LINE__, code);
    else if (edit.found)
        SLIBLog(LOG_ERR, "%s (%d) Failed to set line in crontab (0x%x)", "KIVOCrontabUpdate", __LINE__, code);
    else
        SLIBLog(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", "KIVOCrontabUpdate", __LINE__, code);
}

int update_crontab(const char *key, const char *line)
{
    JobEdit edit{key, line};
    // Removing from a table that does not exist leaves nothing to remove; adding creates it.
    if (line != nullptr || !crontab_missing()) {
        // New tables get mode 0644; a removal passes 0.
        if (SLIBFileRewrite(KIVO_CRONTAB_PATH, edit_job_line, &edit, line != nullptr ? 0644 : 0) < 0) {
            log_failure(edit);
            return -1;
        }
    }
    // A failed reload is only logged; the table change still counts as success.
    if (crond_reload() != 0)
        SLIBLog(LOG_ERR, "%s (%d) Failed to hup crond", "KIVOCrontabUpdate", __LINE__);
    return 0;
}

} // namespace

extern "C" int KIVOCrontabUpdate(const char *key, const char *line)
{
    if (key == nullptr || *key == '\0' || has_line_break(key) || (line != nullptr && has_line_break(line))) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return update_crontab(key, line); });
}
