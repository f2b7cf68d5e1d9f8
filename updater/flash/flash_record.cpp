// The record of a flash update in progress, "fl@shing" next to "b@ckup": its text, and its
// durable write, read and removal.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include <sdk/internal/rewrite.h>

#include "flash/flash.h"
#include "run/run.h"

namespace flash {
namespace {

// read_record skips lines starting with #, so this header never reaches the parser.
constexpr const char *kHeader = "# a flash update in progress; removed when the flash is consistent again\n";
constexpr size_t kRowFields = 11; // the name comes last and may hold blanks

std::string hex32(uint32_t value)
{
    char text[16];
    // The output is always ten characters, such as 0x00010000. parse_number reads the 0x prefix
    // back as base 16.
    snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Fields come in this order: old start, old size, old data length, plan row, start, size, data
// length, update flag, image digest, done flag, name. parse_row reads the same eleven fields by
// position.
std::string row_text(const RecordRow &row)
{
    std::string text;
    for (const uint32_t value : {row.old_start, row.old_size, row.old_datalen})
        text += hex32(value) + ",";
    // The plan row is written in decimal, with -1 for a partition outside the plan.
    text += std::to_string(row.plan) + ",";
    for (const uint32_t value : {row.start, row.size, row.datalen})
        text += hex32(value) + ",";
    text += std::to_string(row.update) + "," + row.image + "," + std::to_string(row.done) + "," + row.name;
    return text;
}

// Names come from the model table or match one of its names: no quote, comma or line break.
bool plain_name(std::string_view name)
{
    // Rejects empty names and any name holding a quote, comma, CR or LF.
    return !name.empty() && name.find_first_of("\",\n\r") == std::string_view::npos;
}

std::string record_text(const FlashRecord &record)
{
    std::string text = kHeader;
    // Every value is quoted and each line ends in a quote, matching the key="value" form that
    // parse_line accepts.
    text += std::string("layout=\"") + (record.single ? "single" : "fis") + "\"\n";
    text += std::string("backup=\"") + (record.backup ? "yes" : "no") + "\"\n";
    text += std::string("repartitioned=\"") + (record.repartitioned ? "yes" : "no") + "\"\n";
    text += "version=\"" + record.version + "\"\n";
    for (const RecordRow &row : record.rows)
        text += "row=\"" + row_text(row) + "\"\n";
    return text;
}

template <class Number> bool parse_number(std::string_view text, Number &out)
{
    // Only the 0x form switches to base 16; anything else is decimal. from_chars takes a minus
    // sign only for signed targets, as plan -1 needs.
    int base = 10;
    if (text.starts_with("0x")) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // The empty check comes after the prefix is removed, so a bare 0x fails. Leftover characters
    // after the number also fail.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool parse_flag(std::string_view text, int &out)
{
    if (text != "0" && text != "1")
        return false;
    out = text == "1";
    return true;
}

bool parse_row(std::string_view text, RecordRow &row)
{
    // The first ten fields end at commas. Everything left, commas included, becomes the name,
    // which plain_name then checks.
    std::string_view field[kRowFields];
    for (size_t i = 0; i + 1 < kRowFields; ++i) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            return false;
        field[i] = text.substr(0, comma);
        text.remove_prefix(comma + 1);
    }
    field[kRowFields - 1] = text;
    row.image = std::string(field[8]);
    row.name = std::string(field[10]);
    // Every number and flag must parse, and the plan row must lie in -1 .. UPDT_MAX_PATCH_ROWS-1.
    // The image must be "-" or 64 characters long, the length of file_sha256's hex output.
    return parse_number(field[0], row.old_start) && parse_number(field[1], row.old_size) &&
           parse_number(field[2], row.old_datalen) && parse_number(field[3], row.plan) &&
           parse_number(field[4], row.start) && parse_number(field[5], row.size) &&
           parse_number(field[6], row.datalen) && parse_flag(field[7], row.update) &&
           parse_flag(field[9], row.done) && plain_name(row.name) && row.plan >= -1 &&
           row.plan < UPDT_MAX_PATCH_ROWS && (row.image == "-" || row.image.size() == 64);
}

// One key="value" line of the record into it; false for anything else.
bool parse_line(std::string_view line, FlashRecord &record)
{
    const size_t eq = line.find("=\"");
    // Requires an =" opener and a closing quote that is a separate character from the opener. For
    // example, the line x=" has size 3 and eq 1, and 3 < 4 fails.
    if (eq == std::string_view::npos || !line.ends_with('"') || line.size() < eq + 3)
        return false;
    const std::string_view key = line.substr(0, eq);
    // The value is everything between the opening quote and the final one. For example,
    // layout="fis" gives key layout and value fis.
    const std::string_view value = line.substr(eq + 2, line.size() - eq - 3);
    if (key == "layout" && (value == "fis" || value == "single")) {
        record.single = value == "single";
    } else if (key == "backup" && (value == "yes" || value == "no")) {
        record.backup = value == "yes";
    } else if (key == "repartitioned" && (value == "yes" || value == "no")) {
        record.repartitioned = value == "yes";
    } else if (key == "version" && (value == "-" || value.size() == 64)) {
        record.version = std::string(value);
    } else if (key == "row" && record.rows.size() < UPDT_MSYS_PARTITIONS) {
        RecordRow row;
        if (!parse_row(value, row))
            return false;
        record.rows.push_back(std::move(row));
    } else {
        return false;
    }
    return true;
}

} // namespace

std::string record_path()
{
    return work_path(UPDT_FLASH_RECORD);
}

bool record_present()
{
    return file_exists(record_path());
}

bool write_record(const FlashRecord &record)
{
    // Names are checked before anything is opened, so a bad name leaves the existing record file
    // as it was.
    for (const RecordRow &row : record.rows) {
        if (!plain_name(row.name))
            return false;
    }
    const std::string path = record_path();
    slib::Rewrite rewrite;
    // Every step must return 0. The work directory is synced after the commit so the record's
    // directory entry reaches the disk.
    return rewrite.open_new(path.c_str(), 0, 0, 0600) == 0 && rewrite.write(record_text(record)) == 0 &&
           rewrite.commit() == 0 && sync_path(UPDTState()->workDir);
}

std::optional<FlashRecord> read_record()
{
    // A record file that is missing or can't be opened reads as no record, the same as one that
    // fails to parse.
    const slib::File in(fopen(record_path().c_str(), "re"));
    if (!in)
        return std::nullopt;
    FlashRecord record;
    slib::LineReader reader(in.get());
    std::string_view line;
    while (reader.next(line)) {
        // Removes the trailing newline if the reader left one.
        if (line.ends_with('\n'))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with('#'))
            continue;
        // One unknown or malformed line rejects the whole record instead of being skipped.
        if (!parse_line(line, record))
            return std::nullopt;
    }
    // The record also needs a version line and at least one row. parse_line never stores an empty
    // version.
    if (reader.failed() || record.version.empty() || record.rows.empty())
        return std::nullopt;
    return record;
}

// A missing file counts as removed (ENOENT). A failed unlink or directory sync is only logged, not
// returned.
void end_record(const char *caller)
{
    // Left behind, the record only makes the next run write the same plan, or restore, once more.
    if ((unlink(record_path().c_str()) != 0 && errno != ENOENT) || !sync_path(UPDTState()->workDir))
        SLIB_LOG_AS(caller, LOG_ERR, "fail to remove %s", UPDT_FLASH_RECORD);
}

} // namespace flash
