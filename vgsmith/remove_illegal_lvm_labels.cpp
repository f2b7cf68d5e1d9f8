#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lvm_internal.h"

namespace {

// Labels on plain disks: (PV path, VG path or empty), in listing order.
using Labels = std::vector<std::pair<std::string, std::string>>;

// A label that survives its removal would be found on every pass: the job
// ends when a pass finds exactly what the pass before found, and after at
// most this many passes in any case.
constexpr int kMaxPasses = 16;

int ListIllegalLabels(Labels &labels)
{
    if (LVMPvscan() < 0)
        return -1;
    LVMPvSbList *raw = nullptr;
    if (LVMPvSbEnum(&raw) < 0)
        return -1;
    std::unique_ptr<LVMPvSbList, vgsmith::PvSbListDeleter> list(raw);
    labels.clear();
    for (const LVMPvSbList *element = list.get(); element; element = element->next) {
        const LVMPvSb *sb = element->sb;
        // A name that fills its field may have been cut: it names no device to act on.
        if (sb && vgsmith::HasPrefix(sb->pv_name, "/dev/sd") && strlen(sb->pv_name) < sizeof(sb->pv_name) - 1)
            labels.emplace_back(sb->pv_name, sb->vg_name);
    }
    return 0;
}

void RemoveLabel(const std::pair<std::string, std::string> &label)
{
    if (vgsmith::HasPrefix(label.second.c_str(), "/dev/vg"))
        LVMRemove(label.second.c_str(), LVM_LV_NAME);
    else
        LVMPvRemove(label.first.c_str());
}

} // namespace

extern "C" int RemoveIllegalLVMLabels(void)
{
    return SLIB_NO_THROW(-1, []() -> int {
        Labels previous;
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            Labels labels;
            if (ListIllegalLabels(labels) < 0)
                return -1;
            if (labels.empty())
                return 0;
            if (pass > 0 && labels == previous) {
                SLIB_LOG_AT(LOG_ERR, "Failed to remove LVM label on %s", labels.front().first.c_str());
                return -1;
            }
            for (const auto &label : labels)
                RemoveLabel(label);
            previous = std::move(labels);
        }
        SLIB_LOG_AT(LOG_ERR, "Failed to remove LVM label on %s", previous.front().first.c_str());
        return -1;
    });
}
