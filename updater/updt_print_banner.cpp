/*
 * Prints the updater's one-line banner to standard output.
 */
#include <cstdio>

#include "updater.h"

extern "C" void UPDTPrintBanner(void)
{
    fputs("Storalis firmware updater\n", stdout);
}
