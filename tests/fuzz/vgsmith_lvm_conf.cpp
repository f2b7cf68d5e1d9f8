// /etc/lvm.conf, the VG sections vgsmith keeps: any file enumerates to the VGs of its sections that
// hold entries (an empty section is skipped, not an error), and a section set for a VG reads back
// its uuid and its PVs with their status, whether the section was there, empty, or missing.
#include <string.h>

#include <map>
#include <string>

#include <sdk/strhash.h>

#include "fuzz_support.h"
#include "vgsmith.h"

namespace {

using Pvs = std::map<std::string, int>;

// Walks the list LVMVgInfoEnum returns, checking that each node has a VG whose name ends within
// LVM_PATH_MAX and whose PV chain is exactly pv_count long; the returned count must be -1 or the
// number of nodes walked.
void check_enum(const std::string &path)
{
    // Starts null, so the walk below sees no nodes if the enumeration leaves the pointer
    // untouched.
    LVMVgList *list = nullptr;
    const int count = LVMVgInfoEnum(path.c_str(), &list);
    int listed = 0;
    for (const LVMVgList *node = list; node; node = node->next) {
        ++listed;
        FUZZ_CHECK(node->vg != nullptr && strnlen(node->vg->name, LVM_PATH_MAX) < LVM_PATH_MAX);
        int pvs = 0;
        for (const LVMPvList *pv = node->vg->pv_list; pv; pv = pv->next)
            ++pvs;
        FUZZ_CHECK(pvs == node->vg->pv_count);
    }
    FUZZ_CHECK(count == -1 || count == listed);
    LVMVgListFree(list);
}

// "/dev/mdN=word" items separated by ";": the PVs to set.
Pvs wanted_pvs(const std::string &text, SLIBSTRHASH **hash)
{
    Pvs pvs;
    // Splits on ';', and a last item without one runs to the end; at = end + 1 then steps past
    // text.size() and stops the loop. Example: "1=missing;2" expects /dev/md1 missing and /dev/md2
    // with word "normal".
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        const size_t equal = item.find('=');
        // Only the part before '=' names the PV, cut to 8 characters; with no '=' the whole item,
        // up to 8, is the name, so "12345678901" becomes "/dev/md12345678".
        const std::string path = "/dev/md" + item.substr(0, std::min(equal, size_t(8)));
        const std::string word = equal == std::string::npos ? "normal" : item.substr(equal + 1);
        // Items whose path holds '=', whitespace, a quote or '[', or whose word holds a line
        // break, go into neither the hash nor the expected map, so the two stay in step.
        if (path.find_first_of("=\r\n\t \"[") != std::string::npos || word.find_first_of("\r\n") != std::string::npos)
            continue;
        FUZZ_CHECK(SLIBSzHashSetValue(hash, path.c_str(), word.c_str()) >= 0);
        // Any word but "missing" is expected back as LVM_PV_NORMAL; a path given twice keeps its
        // last word in the map.
        pvs[path] = word == "missing" ? LVM_PV_MISSING : LVM_PV_NORMAL;
    }
    return pvs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const storalis::fuzz::ScratchDir dir;
    storalis::fuzz::Input in(data, size);
    const uint8_t op = in.byte();
    // The VG name is "/dev/vg" plus at most 16 input bytes, and the uuid is cut to LVM_UUID_MAX -
    // 1 characters.
    const std::string vg = "/dev/vg" + in.text('\n').substr(0, 16);
    const std::string uuid = in.text('\n').substr(0, LVM_UUID_MAX - 1);
    const std::string pv_text = in.text('\n');
    const std::string content(in.rest());
    // An odd op byte points at a file never written, so the set below must work with no file; an
    // even one writes the rest of the input as the file.
    const std::string path = op & 1 ? dir.file("absent.conf") : dir.put("lvm.conf", content);

    check_enum(path);
    // A line break in the name or uuid ends the input before any set.
    if (vg.find_first_of("\r\n") != std::string::npos || uuid.find_first_of("\r\n") != std::string::npos)
        return 0;
    SLIBSTRHASH *hash = SLIBSzHashAlloc(0);
    FUZZ_CHECK(hash != nullptr);
    FUZZ_CHECK(SLIBSzHashSetValue(&hash, "uuid", uuid.c_str()) >= 0);
    const Pvs pvs = wanted_pvs(pv_text, &hash);
    const int set = LVMVgInfoFileSet(path.c_str(), vg.c_str(), hash);
    SLIBSzHashFree(hash);
    FUZZ_CHECK(set == 0);

    LVMVgInfo *info = nullptr;
    // Get must find the VG just set (1) and give back its uuid, its name and exactly the PV map
    // wanted_pvs built, whether the section existed, was empty or was missing.
    FUZZ_CHECK(LVMVgInfoGet(path.c_str(), vg.c_str(), &info) == 1);
    FUZZ_CHECK(uuid == info->uuid && vg == info->name);
    Pvs read;
    for (const LVMPvList *pv = info->pv_list; pv; pv = pv->next)
        read[pv->pv->path] = pv->pv->status;
    FUZZ_CHECK(read == pvs && info->pv_count == static_cast<int>(pvs.size()));
    LVMVgInfoFree(info);
    check_enum(path);
    // Removed so the next input starts without a file at either path.
    unlink(path.c_str());
    return 0;
}
