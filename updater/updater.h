/* The update program's entry: what main needs. */
#ifndef UPDATER_UPDATER_H
#define UPDATER_UPDATER_H

#ifdef __cplusplus
extern "C" {
#endif

/* The whole run: returns the exit code. May be called again in the same process. */
int UPDTMain(int argc, char *argv[]);

#ifdef __cplusplus
}
#endif

#endif
