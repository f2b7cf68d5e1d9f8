/*
 * Reads every set of the network or local backup configuration into one heap array of records and
 * returns how many were made. get_all counts the section headers first and sizes the reader by
 * that count. read_sets feeds each line to SetReader, which collects the current set's key/value
 * pairs in a hash. The set becomes a record when the next header, a stray bracket line or the end
 * of the file closes it. On any failure *sets stays NULL.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sdk/conf.h>
#include <sdk/strutil.h>

#include "backup_internal.h"

using namespace slib::backup;

namespace {

// The reader's state: the records made so far, the current set and its pairs.
class SetReader {
public:
    // expected is the header count from KIVOBackupConfSectionCount; header uses it as a ceiling.
    SetReader(int type, int expected) : type_(type), expected_(expected) {}

    int start()
    {
        // start must run before header or body, since both use list_ and hash_ without checking
        // them.
        list_.reset(PslSLIBSzListAlloc(512));
        hash_.reset(SLIBSzHashAlloc(static_cast<int>(kHashSize)));
        if (!list_ || !hash_) {
            SLIB_LOG_AT(LOG_ERR, "out of memory!!");
            return -1;
        }
        return 0;
    }
    int header(std::string_view line);
    // A line that begins with "[" but is no header: the section writers end a set there too.
    int stray_bracket();
    int body(char *line);
    // The record of the current set, if any.
    int finish_set();
    int made() const { return static_cast<int>(records_.size()); }
    // The records as one array the caller owns.
    void **release();

private:
    const int type_;
    const int expected_;
    std::vector<slib::Malloced<void>> records_;
    // An empty name_ means no set is open: body lines are ignored and finish_set makes nothing.
    std::string name_;
    List list_;
    Hash hash_;
};

int SetReader::finish_set()
{
    if (name_.empty())
        return 0;
    // The builder reads this set's pairs from hash_, which is cleared only at the next header.
    void *record = type_ == BACKUP_TYPE_NETBKP
                       ? static_cast<void *>(KIVONetBkpConfAlloc(name_.c_str(), hash_.get()))
                       : static_cast<void *>(KIVOLocalBkpConfAlloc(name_.c_str(), hash_.get()));
    if (record == nullptr) {
        if (type_ == BACKUP_TYPE_NETBKP)
            SLIB_LOG_AT(LOG_ERR, "KIVONetBkpConfAlloc() failed!! szCurSetName=[%s], idx=[%d], errno=[0x%04X]",
                        name_.c_str(), static_cast<int>(records_.size()), SLIBErrorGet());
        else
            SLIB_LOG_AT(LOG_ERR, "KIVOLocalBkpConfAlloc() failed!! szCurSetName=[%s], idx=[%d], errno=[0x%04X]",
                        name_.c_str(), static_cast<int>(records_.size()), SLIBErrorGet());
        return -1;
    }
    records_.emplace_back(record);
    return 0;
}

int SetReader::header(std::string_view line)
{
    // Only records finished before this header are counted. With expected 3, the check first fails
    // at a fifth header.
    if (static_cast<int>(records_.size()) >= expected_) {
        SLIB_LOG_AT(LOG_ERR, "iCount [%d] >= cBkpset [%d].", static_cast<int>(records_.size()), expected_);
        return -1;
    }
    if (finish_set() != 0)
        return -1;
    const auto name = set_name_of(line);
    // A name too long to be a set name is logged but does not fail the read. The set is read under
    // an empty name, so its lines are skipped and it yields no record.
    if (!name) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        SLIB_LOG_AT(LOG_ERR, "Failed to parse section name[%.*s], errno=[0x%04X]", static_cast<int>(line.size()),
                    line.data(), SLIBErrorGet());
    }
    name_.assign(name.value_or(""));
    // Clearing the pairs here keeps one set's keys from carrying into the next.
    SLIBSzHashClear(hash_.get());
    return 0;
}

int SetReader::stray_bracket()
{
    // The open set still becomes a record. Lines after the bracket belong to no set until the next
    // header.
    const int finished = finish_set();
    name_.clear();
    return finished;
}

int SetReader::body(char *line)
{
    if (name_.empty())
        return 0;
    // Only blanks are trimmed off the whole line: taking the quotes off a line that begins and
    // ends with one would change its key. The key and the value are each trimmed when split, as
    // the section writers read them.
    constexpr const char *kBlanks = " \t\r\n";
    // The trim writes a NUL into the reader's own line buffer, so the line is changed in place.
    line += std::strspn(line, kBlanks);
    size_t end = std::strlen(line);
    while (end > 0 && std::strchr(kBlanks, line[end - 1]) != nullptr)
        --end;
    line[end] = '\0';
    if (*line == '\0')
        return 0;
    SLIBSzListClear(list_.get());
    // with_block is used because the split may move the list as it grows it.
    const int split = with_block(list_, [&](SLIBSTRLIST **list) { return SLIBStrSepPair(line, list); });
    // A line that does not split into a key and a value is logged and skipped, not treated as an
    // error.
    if (split != 0 || list_->count < 2) {
        SLIB_LOG_AT(LOG_ERR, "SLIBStrSepPair [%s] failed!! errno=[0x%04X]", line, SLIBErrorGet());
        return 0;
    }
    const int set = with_block(hash_, [&](SLIBSTRHASH **hash) {
        return SLIBSzHashSetValue(hash, SLIBSzListGet(list_.get(), 0), SLIBSzListGet(list_.get(), 1));
    });
    if (set < 0) {
        SLIB_LOG_AT(LOG_ERR, "SLIBSzHashSetValue() failed. errno=[0x%04X]", SLIBErrorGet());
        return -1;
    }
    return 0;
}

void **SetReader::release()
{
    // calloc is never asked for zero items here, because get_all returns before release when no
    // record was made.
    auto **sets = static_cast<void **>(std::calloc(records_.size(), sizeof(void *)));
    if (sets == nullptr) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    for (size_t i = 0; i < records_.size(); ++i)
        sets[i] = records_[i].release();
    return sets;
}

int read_sets(FILE *in, SetReader &reader)
{
    slib::LineReader lines(in);
    std::string_view line;
    while (lines.next(line)) {
        char *text = lines.buffer();
        // The header and bracket tests use the buffer's NUL-terminated text, measured up to its
        // first NUL.
        const std::string_view c_line(text);
        int step = 0;
        if (SLIBFileIsSectionLine(text, static_cast<int>(c_line.size())))
            step = reader.header(c_line);
        else if (c_line.starts_with('['))
            step = reader.stray_bracket();
        else
            step = reader.body(text);
        if (step != 0)
            return -1;
    }
    // On a read failure the last open set is not turned into a record. Otherwise it is finished
    // here, since no header follows it.
    return lines.failed() ? lines.finish(-1) : reader.finish_set();
}

int get_all(void ***sets, int type)
{
    // Any type other than the network one reads the local file, and finish_set builds local
    // records for it.
    const char *path = type == BACKUP_TYPE_NETBKP ? KIVO_NETBKP_CONF_PATH : KIVO_LOCALBKP_CONF_PATH;
    const int count = KIVOBackupConfSectionCount(path);
    if (count < 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBackupConfSectionCount() failed!! errno=[0x%04X]", SLIBErrorGet());
        return -1;
    }
    // No sections, including a missing file that counts as 0, returns 0 with *sets NULL before the
    // file is opened.
    if (count == 0)
        return 0;
    SetReader reader(type, count);
    slib::File in(std::fopen(path, "re"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    if (reader.start() != 0 || read_sets(in.get(), reader) != 0)
        return -1;
    const int made = reader.made();
    // Every header may carry an unusable name and leave no record; that returns 0, as an empty
    // file does.
    if (made == 0)
        return 0;
    *sets = reader.release();
    return *sets == nullptr ? -1 : made;
}

} // namespace

extern "C" int KIVOBackupConfGetAll(void ***sets, int type)
{
    if (sets == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    *sets = nullptr;
    return SLIB_NO_THROW(-1, [&] { return get_all(sets, type); });
}
