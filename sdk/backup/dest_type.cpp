/*
 * Maps a backup destination's text to its index in kDestTypes and back. NULL or unknown text gives
 * -1, and an index outside 0 to 4 gives an empty string.
 */
#include <cstring>

#include "backup_internal.h"

namespace slib::backup {

namespace {

constexpr const char *kDestTypes[] = {"internal", "usb", "esata", "usbbkp", "esatabkp"};
constexpr int kDestTypeCount = static_cast<int>(std::size(kDestTypes));

} // namespace

int dest_type_of(const char *text) noexcept
{
    for (int type = 0; text != nullptr && type < kDestTypeCount; ++type) {
        if (std::strcmp(text, kDestTypes[type]) == 0)
            return type;
    }
    return -1;
}

const char *dest_type_text(int type) noexcept
{
    return type >= 0 && type < kDestTypeCount ? kDestTypes[type] : "";
}

} // namespace slib::backup
