#include "flash.h"

extern "C" int UPDTMSysUpdate(char *)
{
    return -1;
}
