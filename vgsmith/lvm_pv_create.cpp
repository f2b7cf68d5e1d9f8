/*
 * Turns a device into an LVM physical volume with pvcreate, forced and without prompts, then tunes
 * it. When the md stripe width is over 64 KiB, the metadata option is split at its blank into flag
 * and value, because no shell splits arguments here.
 */
#include "lvm_internal.h"

extern "C" int LVMPvCreate(const char *device)
{
    if (!vgsmith::IsToolOperand(device)) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        int stripe = KIVORaidMdStripeSizeGet(device);
        if (stripe < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to get stride size: %s", device);
            // An unknown stripe counts as 0, so the PV is still made, just without the metadata
            // option.
            stripe = 0;
        }
        vgsmith::Argv argv{"/sbin/pvcreate", "-ff", "-y"};
        std::string option = vgsmith::MetadataSizeOption(stripe);
        if (!option.empty()) {
            std::size_t blank = option.find(' ');
            argv.push_back(option.substr(0, blank));
            argv.push_back(option.substr(blank + 1));
        }
        argv.push_back(device);
        if (!vgsmith::RunTool(argv).succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to '%s'", slib::command_text(argv).c_str());
            return -1;
        }
        // The PV exists; a device that cannot be tuned still works.
        LVMTuningPerformance(device);
        return 0;
    });
}
