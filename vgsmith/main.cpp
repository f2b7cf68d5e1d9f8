#include "vgsmith.h"

int main(int argc, char **argv)
{
    return VgsmithMain(argc, argv);
}
