/*
 * Writes the program's one-line banner to standard output.
 */
#include <cstdio>

#include "run/run.h"

extern "C" void UPDTPrintBanner(void)
{
    fputs("Storalis firmware updater\n", stdout);
}
