/*
 * Returns -1 on every call, so a due FIS recovery step ends the pre-flash run with UPDT_ERR_PATCH.
 */
#include "flash.h"

extern "C" int RecoverFISDirTable_X7K2Plus_V284(void)
{
    return -1;
}
