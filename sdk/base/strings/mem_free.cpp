/*
 * Releases a block with free; a null block is allowed, as free allows it.
 */
#include <cstdlib>

#include <sdk/strutil.h>

extern "C" void SLIBMemFree(void *block)
{
    free(block);
}
