#include "backup_internal.h"

namespace slib::backup {

// The network sets hold the servers' passwords: their file is the owner's alone.
const SetFile kNetFile = {KIVO_NETBKP_CONF_PATH, 0600, "KIVONetBkpConfAlloc", "KIVONetBkpConfSetOne"};
const SetFile kLocalFile = {KIVO_LOCALBKP_CONF_PATH, 0644, "KIVOLocalBkpConfAlloc", "KIVOLocalBkpConfSetOne"};

} // namespace slib::backup
