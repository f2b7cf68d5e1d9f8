/*
 * Works out from the old build number which migration steps are due, setting int flags in
 * UPDT_DUE_FLAGS. Each Gate marks its flag for builds in an inclusive range. The photo gates OR
 * bits into photoDb, and two more flags also depend on conditions the caller passes in.
 */
#include <cstddef>

#include "run/run.h"

namespace {

// One build-number gate: the flag is due when the old build lies in minBuild..maxBuild.
struct Gate {
    // A member pointer, applied as due->*flag, so one table can set any flag.
    int UPDT_DUE_FLAGS::*flag;
    int maxBuild;
    int minBuild;
};

// The lowest int, written this way because the literal 2147483648 does not fit in int. With it as
// minBuild, a gate accepts every build up to its maxBuild.
constexpr int kAnyBuild = -2147483647 - 1;

constexpr Gate kGates[] = {
    {&UPDT_DUE_FLAGS::rmRcAtalk, 107, kAnyBuild},
    {&UPDT_DUE_FLAGS::rmPapdConf, 210, kAnyBuild},
    {&UPDT_DUE_FLAGS::ftpUserGroup, 229, kAnyBuild},
    {&UPDT_DUE_FLAGS::rmProfile, 250, kAnyBuild},
    {&UPDT_DUE_FLAGS::rmJumboFrame, 251, kAnyBuild},
    {&UPDT_DUE_FLAGS::mtuValueRewrite, 308, kAnyBuild},
    {&UPDT_DUE_FLAGS::rsyncdConf, 483, kAnyBuild},
    {&UPDT_DUE_FLAGS::mtuValueToEth0, 547, kAnyBuild},
    {&UPDT_DUE_FLAGS::rsyncdSecrets, 552, kAnyBuild},
    {&UPDT_DUE_FLAGS::smmspGroup, 555, kAnyBuild},
    {&UPDT_DUE_FLAGS::ftpPassivePortRange, 659, kAnyBuild},
    {&UPDT_DUE_FLAGS::photoPermissions, 702, kAnyBuild},
    {&UPDT_DUE_FLAGS::userHome, 770, kAnyBuild},
    {&UPDT_DUE_FLAGS::userConf, 770, kAnyBuild},
    {&UPDT_DUE_FLAGS::netBackup, 770, kAnyBuild},
    {&UPDT_DUE_FLAGS::mailAccounts, 775, kAnyBuild},
    {&UPDT_DUE_FLAGS::codePages, 807, kAnyBuild},
    {&UPDT_DUE_FLAGS::ftpWriteOnly, 867, kAnyBuild},
    {&UPDT_DUE_FLAGS::dropMediaDb, 867, kAnyBuild},
    {&UPDT_DUE_FLAGS::dumpDatabases, 882, kAnyBuild},
    {&UPDT_DUE_FLAGS::removeAlb, 886, kAnyBuild},
    {&UPDT_DUE_FLAGS::ftpBlockToAutoBlock, 886, kAnyBuild},
    {&UPDT_DUE_FLAGS::squeezeCenter, 887, kAnyBuild},
    {&UPDT_DUE_FLAGS::removeEventTest, 902, kAnyBuild},
};

// Unlike in Gate, minBuild comes before maxBuild. For example, build 450 lies only in 401..481, so
// photoDb gets UPDT_PHOTO_BIT2 alone; build 410 gets both bits.
struct PhotoGate {
    int bit;
    int minBuild;
    int maxBuild;
};

constexpr PhotoGate kPhotoGates[] = {
    {UPDT_PHOTO_BIT1, 401, 424},
    {UPDT_PHOTO_BIT2, 401, 481},
};

constexpr int kLastUsbBackupBuild = 681;
constexpr int kLastBond0MtuBuild = 865;

}  // namespace

// Flags are only ever set here, never cleared: the gates are evaluated once per run.
extern "C" void UPDTSetDueFlags(UPDT_DUE_FLAGS *due, int build, int usbBackupConfExists, int bond0Only)
{
    if (due == nullptr) {
        return;
    }
    for (const Gate &gate : kGates) {
        // Both bounds are inclusive. For example, build 880 sets dumpDatabases (882) and every
        // later gate, but not dropMediaDb or ftpWriteOnly (867).
        if (build >= gate.minBuild && build <= gate.maxBuild) {
            due->*gate.flag = 1;
        }
    }
    for (const PhotoGate &gate : kPhotoGates) {
        if (build >= gate.minBuild && build <= gate.maxBuild) {
            due->photoDb |= gate.bit;
        }
    }
    // usbBackup also needs the caller to report that no USB backup configuration exists, and
    // bond0Mtu below needs bond0Only to be nonzero.
    if (build <= kLastUsbBackupBuild && !usbBackupConfExists) {
        due->usbBackup = 1;
    }
    if (build <= kLastBond0MtuBuild && bond0Only) {
        due->bond0Mtu = 1;
    }
}
