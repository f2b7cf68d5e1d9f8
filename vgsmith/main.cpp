#include <fcntl.h>
#include <unistd.h>

#include "vgsmith.h"

int main(int argc, char **argv)
{
    // Started with a standard stream closed, a pipe to an LVM tool could take
    // its number and the tool's output would go astray: hold them on /dev/null.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0)
            return -1;
    }
    return VgsmithMain(argc, argv);
}
