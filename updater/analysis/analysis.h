/* The analysis room: whether the package may be applied to this system, and
 * what the run has to do for the old build it replaces. */
#ifndef UPDATER_ANALYSIS_ANALYSIS_H
#define UPDATER_ANALYSIS_ANALYSIS_H

#include "migrate/migrate.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the analysis found, for the driver to keep in the run state. */
typedef struct {
    int mtdBuffer;       /* 0: the old build predates the kernel's MTD driver buffer */
    UPDT_DUE_FLAGS due;  /* migration steps the old build needs */
} UPDT_FINDINGS;

/* 0 when the package may be applied, else the refusal exit code. findings
 * is filled as far as the analysis got, whatever the result. */
int ErrUPDTIAnalyze_WholeSystem(UPDT_FINDINGS *findings);
/* Size in sectors of partition part of disk from "/sbin/sfdisk -l -uS -N";
 * start sector and id are optional outputs. -1 on failure. */
long long RCPartitionConfigs(int part, const char *disk, unsigned long *start, unsigned int *id);
/* 1 when the system partition has room for neededKB (+10 MiB), else 0. */
int UPDTCheckSpace(long long neededKB);
/* 1 when the system partition of sizeSectors will be grown, else 0. */
int UPDTWillResize(unsigned long long sizeSectors);
/* 1 when bond0 is the only interface and /etc/kivoinfo.conf has no bond0_mtu. */
int UPDTIsBond0OnlyWithoutMtu(void);

#ifdef __cplusplus
}
#endif

#endif
