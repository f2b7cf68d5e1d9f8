/*
 * Stores text under UPDT_MSG_KEY in the message file as a quoted value.
 */
#include <sdk/conf.h>

#include "run/run.h"

extern "C" int UPDTSetExtraMsg(const char *text)
{
    return SLIBFileSetKeyValue(UPDT_MESSAGE_FILE, UPDT_MSG_KEY, text, SLIB_KEY_QUOTED_VALUE_FORMAT);
}
