#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sdk/backup.h>
#include <sdk/group.h>
#include <sdk/internal/toolkit.h>

#include "run/run.h"

// Only root and the mail group (the rsync daemon's group) may read the
// secrets. Changed through a descriptor, so a link planted at the path does
// not hand another file the mode. Results are not checked: a missing file
// has nothing to protect.
extern "C" void UPDTProtectRsyncdSecrets(void)
{
    const slib::Fd fd(open(KIVO_RSYNCD_SECRETS_PATH, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        return;
    }
    (void)fchmod(fd.get(), 0640);
    (void)fchown(fd.get(), 0, KIVO_GID_SMMSP);
}
