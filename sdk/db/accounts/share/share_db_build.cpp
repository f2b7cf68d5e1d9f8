#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/share.h>
#include <sdk/strhash.h>
#include <sdk/strutil.h>

#include "share_internal.h"

namespace {

using slib::share::kSectionNameMax;

// The section being read: a reserved one collects its lines, a share section its pairs.
class Section {
public:
    ~Section() { clear(); }

    // Starts the section of a header line; a section that cannot be read is skipped.
    void start(std::string_view header)
    {
        clear();
        const std::string line(header);
        char name[kSectionNameMax + 1];
        if (KIVOShareParseSectionName(line.c_str(), name, static_cast<int>(sizeof(name))) != 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to parse section name[%s], kivoerr=0x%04X", line.c_str(), SLIBErrorGet());
            return;
        }
        name_ = name;
        type_ = KIVOShareSectionTypeGet(name);
        if (type_ == 1 && ((lines_ = PslSLIBSzListAlloc(0)) == nullptr || !push_line(name)))
            clear();
        else if (type_ == 0 && (pairs_ = SLIBSzHashAlloc(0)) == nullptr)
            clear();
    }

    // A line of the body; a share section's line is trimmed in place.
    void add(char *line)
    {
        if (type_ < 0)
            return;
        if (type_ == 1) {
            // Kept as it stands but for its blanks: the quotes around a whole line that
            // SLIBStrTrimSpace takes off too would be lost at every rebuild.
            push_line(std::string(slib::trim_blanks(line)).c_str());
            return;
        }
        SLIBStrTrimSpace(line, nullptr);
        if (*line != '\0' && !set_pair(line)) {
            SLIB_LOG_AT(LOG_ERR, "Failed to set section data. section[%s], kivoerr=0x%04X", name_.c_str(),
                        SLIBErrorGet());
            clear();
        }
    }

    // Stores the section read so far, if any.
    void store(KIVOSHAREDB *db)
    {
        if (type_ >= 0 && slib::share::set_one(db, lines_, pairs_, name_.c_str(), type_, databases_) != 0)
            SLIB_LOG_AT(LOG_ERR, "ShareDBSetOne() failed! kivoerr=0x%04X", SLIBErrorGet());
        clear();
    }

private:
    bool push_line(const char *text)
    {
        if (SLIBSzListPush(&lines_, text) >= 0)
            return true;
        SLIB_LOG_AT(LOG_ERR, "SLIBSzListPush [%s] failed!! kivoerr=0x%04X", text, SLIBErrorGet());
        clear();
        return false;
    }

    bool set_pair(const char *line)
    {
        SLIBSTRLIST *pair = PslSLIBSzListAlloc(0);
        const bool ok = pair != nullptr && SLIBStrSepPair(line, &pair) == 0 &&
                        SLIBSzHashSetValue(&pairs_, SLIBSzListGet(pair, 0), SLIBSzListGet(pair, 1)) >= 0;
        SLIBSzListFree(pair);
        return ok;
    }

    void clear()
    {
        SLIBSzListFree(lines_);
        SLIBSzHashFree(pairs_);
        lines_ = nullptr;
        pairs_ = nullptr;
        type_ = -1;
        name_.clear();
    }

    std::string name_;
    int type_ = -1; // -1: nothing to store
    SLIBSTRLIST *lines_ = nullptr;
    SLIBSTRHASH *pairs_ = nullptr;
    // Opened once for all the sections of the file.
    slib::share::ListDatabases databases_;
};

int record_sync_time(FILE *conf, KIVOBDB *store)
{
    struct stat st {};
    if (fstat(fileno(conf), &st) != 0) {
        SLIB_LOG_AT(LOG_ERR, "fstat() failed!! errno=%d/%m", errno);
        SLIB_ERR(ERR_STAT_FAILED);
        return -1;
    }
    if (KIVOBDbConfSyncTimeSet(store, static_cast<int>(st.st_mtime)) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbConfSyncTimeSet() failed!! kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOShareDBBuild(FILE *smb_conf, KIVOSHAREDB *db)
{
    if (smb_conf == nullptr || db == nullptr || db->pShareDB == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        slib::LineReader reader(smb_conf);
        Section section;
        std::string_view line;
        while (reader.next(line)) {
            if (SLIBFileIsSectionLine(line.data(), static_cast<int>(line.size())) == 1) {
                section.store(db);
                section.start(line);
            } else {
                section.add(reader.buffer());
            }
        }
        section.store(db);
        if (reader.failed()) {
            SLIB_LOG_AT(LOG_ERR, "Fail to read the end of the file. errno=%d/%m", errno);
            SLIB_ERR(ERR_READ_FAILED);
            return -1;
        }
        return record_sync_time(smb_conf, db->pShareDB);
    });
}
