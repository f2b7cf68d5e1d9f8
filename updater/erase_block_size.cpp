/*
 * Zero until set; fill_plan divides by it, so it must be set first.
 */
#include "flash.h"

uint32_t gEraseBlockSize = 0;
