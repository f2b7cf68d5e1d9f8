// The in-progress record against the run: made from the plan and the old directory, kept up to
// date as partitions are done, and read back into the plan by the run that finds it.
#include <sys/stat.h>

#include <nettle/sha2.h>

#include <cstring>
#include <vector>

#include "flash/flash.h"
#include "run/run.h"

namespace flash {
namespace {

// SHA-256 of a file in hexadecimal, "-" when there is no such file to read.
std::string file_sha256(const std::string &path)
{
    const slib::File in(fopen(path.c_str(), "rbe"));
    if (!in)
        return "-";
    sha256_ctx context;
    sha256_init(&context);
    // Reads in UPDT_WRITE_CHUNK pieces, so a large image never has to fit in memory.
    std::vector<uint8_t> chunk(UPDT_WRITE_CHUNK);
    size_t got = 0;
    while ((got = fread(chunk.data(), 1, chunk.size(), in.get())) > 0)
        sha256_update(&context, got, chunk.data());
    // A read error also gives "-", which same_package never accepts as a recorded image digest.
    if (ferror(in.get()))
        return "-";
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    char text[2 * SHA256_DIGEST_SIZE + 1];
    for (size_t i = 0; i < SHA256_DIGEST_SIZE; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

// With plan -1, the new place equals the old one and update keeps its default. With a plan row,
// the planned start, size and data length replace the old ones, and the image digest is taken only
// for a row that will be written.
RecordRow row_of(const FIS_DIR_ENTRY &old, int plan)
{
    RecordRow row;
    row.name = std::string(fis_name(old));
    row.old_start = old.flash_base;
    row.old_size = old.size;
    row.old_datalen = old.data_length;
    row.plan = plan;
    row.start = old.flash_base;
    row.size = old.size;
    row.datalen = old.data_length;
    if (plan >= 0) {
        const UPDT_PATCH_INFO &planned = UPDTPlanRows()[plan];
        row.start = planned.start;
        row.size = planned.size;
        row.datalen = planned.datalen;
        row.update = planned.fneedupdate == 1;
        if (row.update)
            row.image = file_sha256(work_path(planned.file));
    }
    return row;
}

// Old directory records by plan row (FIS), or the single-device partitions by position.
bool rows_of_plan(const FIS_DIR_ENTRY *listing, int count, bool single, std::vector<RecordRow> &rows)
{
    const int plan_rows = UPDTState()->nPatchInfo;
    // For single-device layouts, take up to UPDT_MSYS_PARTITIONS records by position, tying record
    // i to plan row i when that row exists. For example, with 3 plan rows and 5 records, records 3
    // and 4 get plan -1.
    if (single) {
        for (int i = 0; i < count && i < UPDT_MSYS_PARTITIONS; ++i)
            rows.push_back(row_of(listing[i], i < plan_rows ? i : -1));
        return true;
    }
    for (int i = 0; i < plan_rows; ++i) {
        // For FIS layouts, add one row per plan row in plan order, found by name. A plan partition
        // missing from the directory fails the whole record.
        const int idx = GetIdxByName(UPDTPlanRows()[i].part, listing, count);
        if (idx < 0)
            return false;
        rows.push_back(row_of(listing[idx], i));
    }
    return true;
}

// The record for this process's update in progress. begin_record or adopt_record sets it, and
// record_row_done writes it back after each change.
FlashRecord &current_record()
{
    static FlashRecord record;
    return record;
}

} // namespace

bool begin_record(const char *caller, const FIS_DIR_ENTRY *listing, int count, bool single, bool repartitioned)
{
    FlashRecord record;
    record.single = single;
    // A backup is recorded only when groupUpdate is 0. backup_complete refuses any record without
    // one.
    record.backup = UPDTState()->groupUpdate == 0;
    record.repartitioned = repartitioned;
    // The version file's digest, or "-" when it can't be read, is what same_package later compares
    // against.
    record.version = file_sha256(work_path(UPDT_VERSION_FILE));
    if (!rows_of_plan(listing, count, single, record.rows) || !write_record(record)) {
        SLIB_LOG_AS(caller, LOG_ERR, "fail to write %s", UPDT_FLASH_RECORD);
        return false;
    }
    // The current record is replaced only after the file was written, so after a failure the
    // previous one stays.
    current_record() = std::move(record);
    return true;
}

void adopt_record(const FlashRecord &record)
{
    current_record() = record;
}

void record_row_done(const char *caller, int plan)
{
    // Marks every row with this plan row as done, then writes the whole record again.
    for (RecordRow &row : current_record().rows) {
        if (row.plan == plan)
            row.done = 1;
    }
    // A stale record only makes the next run write this partition once more.
    if (!write_record(current_record()))
        SLIB_LOG_AS(caller, LOG_ERR, "fail to update %s", UPDT_FLASH_RECORD);
}

bool load_plan(const FlashRecord &record, bool single)
{
    const int plan_rows = UPDTState()->nPatchInfo;
    // The row count must be UPDT_MSYS_PARTITIONS for single-device records and the plan's row
    // count for FIS records.
    const size_t rows = single ? size_t(UPDT_MSYS_PARTITIONS) : size_t(plan_rows);
    if (record.single != single || record.rows.size() != rows)
        return false;
    // This first pass only validates, so a mismatch leaves the plan untouched. Each row must carry
    // the plan index that rows_of_plan would give it and name that row's partition.
    for (size_t i = 0; i < record.rows.size(); ++i) {
        const RecordRow &row = record.rows[i];
        const int expected = single ? (int(i) < plan_rows ? int(i) : -1) : int(i);
        if (row.plan != expected || (row.plan >= 0 && !same_name(UPDTPlanRows()[row.plan].part, row.name)))
            return false;
    }
    // The second pass overwrites each planned place and update flag with the recorded ones, so
    // this run writes the same layout as the interrupted one.
    for (const RecordRow &row : record.rows) {
        if (row.plan < 0)
            continue;
        UPDT_PATCH_INFO &planned = UPDTPlanRows()[row.plan];
        planned.start = row.start;
        planned.size = row.size;
        planned.datalen = row.datalen;
        planned.fneedupdate = row.update;
    }
    return true;
}

bool same_package(const FlashRecord &record)
{
    // The version file must have the same digest, and each row to update must have a recorded
    // digest equal to its image file's digest now.
    if (record.version != file_sha256(work_path(UPDT_VERSION_FILE)))
        return false;
    for (const RecordRow &row : record.rows) {
        if (row.update && (row.image == "-" || row.image != file_sha256(work_path(UPDTPlanRows()[row.plan].file))))
            return false;
    }
    return true;
}

std::vector<FIS_DIR_ENTRY> old_listing(const FlashRecord &record)
{
    // Rebuilds the directory as it was before the update from the old_ fields. A name as long as
    // the field is kept without a terminator, which fis_name handles.
    std::vector<FIS_DIR_ENTRY> listing(record.rows.size());
    for (size_t i = 0; i < record.rows.size(); ++i) {
        const RecordRow &row = record.rows[i];
        FIS_DIR_ENTRY &entry = listing[i];
        memset(&entry, 0, sizeof entry);
        memcpy(entry.name, row.name.data(), std::min(row.name.size(), sizeof entry.name));
        entry.flash_base = row.old_start;
        entry.size = row.old_size;
        entry.data_length = row.old_datalen;
    }
    return listing;
}

bool backup_complete(const FlashRecord &record)
{
    // No backup was made for a group update, so nothing can be restored.
    if (!record.backup)
        return false;
    for (const RecordRow &row : record.rows) {
        struct stat st;
        // Single-device records need a copy of every partition, while FIS records need copies only
        // of the rows to update. Each copy must be exactly the old partition size.
        if ((record.single || row.update) &&
            (stat(backup_path(row.name).c_str(), &st) != 0 || uint64_t(st.st_size) != row.old_size))
            return false;
    }
    return true;
}

} // namespace flash
