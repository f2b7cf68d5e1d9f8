/*
 * Runs the command line and the three jobs it selects: -D rebuilds /etc/lvm.conf and
 * /tmp/lvm.status, -C removes stray LVM labels, and -N creates a VG with an LV on one device.
 * Dumping first reads the VG list from the config file. It then marks each PV normal or missing by
 * asking the tools and drops any VG left with no present PV. Next it adds the VGs the tools know
 * but the file lacks. Finally it rewrites both files from that list. The list passes through these
 * steps in one owning pointer, in that order.
 */
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lvm_internal.h"

namespace {

// Dump is the default when no option is given.
enum class Mode { Dump = 0, Clean = 1, New = 2 };

const char kUsage[] =
    "vgsmith\n"
    "-D\t Dump LVM file(/tmp/lvm.status, /etc/lvm.conf) \n"
    "-C\t Scan and remove illegal LVM label. (PV must be /dev/mdX, not /dev/hdX, /dev/sdX) \n"
    "-N\t VG_PATH,DEV_PATH: New LVM on device path. (/dev/mdX) ";

// Always returns -1, so callers can write return Usage().
int Usage()
{
    puts(kUsage);
    fflush(stdout);
    return -1;
}

using VgListPtr = std::unique_ptr<LVMVgList, vgsmith::VgListDeleter>;

// True when the LVM tools still report the PV.
bool PvPresent(const char *path)
{
    // The superblock is freed whatever the result, and only a result of exactly 1 counts as
    // present.
    LVMPvSb *sb = nullptr;
    int found = LVMPvSbGet(path, &sb);
    free(sb);
    return found == 1;
}

// Marks every PV normal or missing; a VG with no present PV leaves the list.
void CheckPVPresence(VgListPtr &list)
{
    // Ownership is taken back so nodes can be unlinked in place through a pointer-to-link, and it
    // is handed back at the end.
    LVMVgList *head = list.release();
    LVMVgList **link = &head;
    while (*link) {
        LVMVgList *element = *link;
        bool any_present = false;
        // A node with no record has no PVs, so it counts as having none present and is removed.
        for (LVMPvList *pv = element->vg ? element->vg->pv_list : nullptr; pv; pv = pv->next) {
            if (!pv->pv)
                continue;
            bool present = PvPresent(pv->pv->path);
            // The status is written into the record, so the status file later gets missing or
            // normal for each PV.
            pv->pv->status = present ? LVM_PV_NORMAL : LVM_PV_MISSING;
            any_present = any_present || present;
        }
        if (any_present) {
            link = &element->next;
            continue;
        }
        *link = element->next;
        LVMVgInfoFree(element->vg);
        free(element);
    }
    list.reset(head);
}

// Adds the VGs the LVM tools know and the list lacks, all PVs normal.
void MergeVGSuperblocks(VgListPtr &list)
{
    LVMVgSbList *raw = nullptr;
    int count = LVMVgSbEnum(&raw);
    std::unique_ptr<LVMVgSbList, vgsmith::VgSbListDeleter> superblocks(raw);
    // On zero or failure the list is left exactly as it was.
    if (count == 0) {
        SLIB_LOG_AT(LOG_ERR, "NO superblock of VG found");
        return;
    }
    if (count < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to enum all sb of VG");
        return;
    }
    for (const LVMVgSbList *element = superblocks.get(); element; element = element->next) {
        if (!element->sb)
            continue;
        // The search needs a non-null list, hence the check. A result of -1, for a name that is
        // neither /dev/vg nor /dev/md, is also nonzero, so that superblock is skipped.
        if (list && LVMVgListSearch(list.get(), element->sb->name, nullptr) != 0)
            continue;
        LVMVgInfo *info = nullptr;
        if (LVMVgSb2Info(element->sb, &info) < 0)
            continue;
        // The new VG is pushed at the head, ahead of the VGs read from the config file.
        if (vgsmith::WithAddress(list, [&](LVMVgList **head) { return LVMVgListPush(head, info); }) < 0)
            LVMVgInfoFree(info);
    }
}

// Rewrites both files from scratch, one section per VG in list order.
void WriteLVMFiles(const LVMVgList *list)
{
    // Deleting first means sections for VGs no longer in the list do not survive. LVMVgInfoFileSet
    // creates each file again when it is missing.
    unlink(LVM_CONF_PATH);
    unlink(LVM_STATUS_PATH);
    for (const LVMVgList *element = list; element; element = element->next) {
        if (!element->vg) {
            SLIB_LOG_AT(LOG_ERR, "VG information can NOT be NULL");
            continue;
        }
        // A failed write is only logged, and the loop goes on to the next VG.
        if (LVMVgInfoSet(element->vg->name, element->vg) < 0)
            SLIB_LOG_AT(LOG_ERR, "Failed to write information of %s", element->vg->name);
    }
}

} // namespace

extern "C" int DumpLVMFiles(void)
{
    VgListPtr list;
    // A missing config file is not fatal: the list starts empty and is filled from the tools.
    if (access(LVM_CONF_PATH, F_OK) == 0) {
        LVMVgList *raw = nullptr;
        if (LVMVgInfoEnum(LVM_CONF_PATH, &raw) < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to enum vg info from /etc/lvm.conf");
            return -1;
        }
        list.reset(raw);
    } else if (errno == ENOENT) {
        SLIB_LOG_AT(LOG_ERR, "LVM configuration /etc/lvm.conf does not exist");
    } else {
        SLIB_LOG_AT(LOG_ERR, "Failed to access /etc/lvm.conf errno=%m");
        return -1;
    }
    CheckPVPresence(list);
    MergeVGSuperblocks(list);
    WriteLVMFiles(list.get());
    return 0;
}

extern "C" int NewLVM(const char *vg_path, const char *dev_path)
{
    if (!vg_path || !dev_path)
        return -1;
    // LVMCreate takes a device list, so the single device is wrapped in one.
    vgsmith::ListPtr devices(PslSLIBSzListAlloc(128));
    if (!devices) {
        SLIB_LOG_AT(LOG_ERR, "Failed to allocate, errno=0x%X", SLIBErrorGet());
        return -1;
    }
    if (vgsmith::WithAddress(devices, [&](SLIBSTRLIST **pp) { return SLIBSzListPush(pp, dev_path); }) < 0 ||
        LVMCreate(devices.get(), vg_path, LVM_LV_NAME) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to create LVM %s", vg_path);
        return -1;
    }
    return 0;
}

extern "C" int VgsmithMain(int argc, char **argv)
{
    Mode mode = Mode::Dump;
    slib::Malloced<char> new_arg;
    optind = 0; // full reset, so the parser also works when called again
    int option;
    while ((option = getopt(argc, argv, "DCN:")) != -1) {
        switch (option) {
        case 'D':
            mode = Mode::Dump;
            break;
        case 'C':
            mode = Mode::Clean;
            break;
        case 'N':
            // The argument is duplicated so the comma can be cut in place below.
            new_arg.reset(strdup(optarg));
            if (!new_arg) {
                SLIB_LOG_AT(LOG_ERR, "Failed to allocate %m");
                return -1;
            }
            mode = Mode::New;
            break;
        default:
            return Usage();
        }
    }
    switch (mode) {
    case Mode::Dump:
        // argc of 2 means one option and nothing else, as in vgsmith -D. The job's own result is
        // ignored and 0 is returned.
        if (argc != 2)
            return Usage();
        DumpLVMFiles();
        return 0;
    case Mode::Clean:
        if (argc != 2)
            return Usage();
        RemoveIllegalLVMLabels();
        return 0;
    case Mode::New:
        break;
    }
    char *comma = new_arg ? std::strchr(new_arg.get(), ',') : nullptr;
    // The option and its value must be one argument: vgsmith -N /dev/vg1,/dev/md2 gives argc 3 and
    // passes, while a value with no comma is rejected.
    if (argc != 3 || !comma)
        return Usage();
    *comma = '\0';
    // Cut at the first comma, /dev/vg1,/dev/md2 gives the VG /dev/vg1 and the device /dev/md2.
    const char *vg_path = new_arg.get();
    NewLVM(vg_path, comma + 1);
    // The LV path, for example /dev/vg1/lv, is printed whatever NewLVM returned.
    printf("%s/lv", vg_path);
    fflush(stdout);
    return 0;
}
