# Whole FIS updates by the real updater on mtdram partitions added through the master, in a
# chroot that holds the appliance tree staged by vmstage (/scenario/<name>).
. /scenarios/lib.sh
MASTER=/dev/mtd0          # mtdram, the kernel's first MTD device; partitions are added after it

# Every partition of the master deleted, the flash erased and written with the scenario's bytes,
# the partitions of its layout added in order (numbers 1 and up). With a hole, one more
# partition is added after the second and deleted again, so that number stays free.
prepare_flash() {
    dir=$1 hole=$2
    drop_partitions || return 1
    flash_erase -q "$MASTER" 0 0 || return 1
    cat "$dir/flash" >"$MASTER" || return 1
    k=0
    while read -r start size name; do
        mtdpart add "$MASTER" "$name" "$start" "$size" || return 1
        k=$((k + 1))
        if [ "$k" = 2 ] && [ -n "$hole" ]; then
            mtdpart add "$MASTER" hole $((15 * 1048576)) 65536 || return 1
        fi
    done <"$dir/layout"
    [ -z "$hole" ] || mtdpart del "$MASTER" 3
}

# The kernel's partitions of the master, as "start size name dev" in flash order (sysfs read
# with the shell's own read: every program started costs much in an emulated guest).
kernel_partitions() {
    for p in /sys/class/mtd/mtd[1-9]*/; do
        [ -r "$p/offset" ] || continue
        read -r offset <"$p/offset"; read -r size <"$p/size"; read -r name <"$p/name"; read -r dev <"$p/dev"
        echo "$offset $size $name:$dev"
    done | sort -n
}
kernel_layout() { kernel_partitions | sed 's/:[0-9:]*$//'; }

# The chroot: an overlay of the scenario's tree over the guest's "/", /dev with the appliance's
# names for the partitions (by name from sysfs) and a node for the master.
make_root() {
    dir=$1 root=$2 layers=/tmp/layers-$(basename "$2")
    mkdir -p "$root" "$layers/upper" "$layers/work"
    # Layers may not lie inside one another: the tree leaves "/" for a file system of its own.
    cp -a "$dir/root" "$layers/tree"
    mount -t overlay overlay -o "lowerdir=$layers/tree:/,upperdir=$layers/upper,workdir=$layers/work" "$root" ||
        return 1
    mknod "$root/dev/null" c 1 3; mknod "$root/dev/zero" c 1 5; mknod "$root/dev/urandom" c 1 9
    chmod 666 "$root/dev/null" "$root/dev/zero" "$root/dev/urandom"
    mknod "$root/dev/flash" c 90 0
    kernel_partitions >/tmp/partitions
    k=0
    while read -r start size name; do
        dev=$(grep -F " $name:" /tmp/partitions | sed 's/.*:\([0-9]*\):\([0-9]*\)$/\1 \2/')
        mknod "$root/dev/mtd$k" c $dev
        k=$((k + 1))
    done <"$dir/layout"
    chmod 1777 "$root/tmp"
    ln -s /usr/storalis/updater "$root/volume1/upd@te/updater"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
}

# run_update CASE SCENARIO [hole [LINE]]: LINE must be in the system log (the partition the
# patch came to before it failed)
run_update() {
    case=$1 dir=/scenario/$2 root=/tmp/root-$2 reached=${4:-}
    prepare_flash "$dir" "${3:-}" || { fail "$case" "flash set-up failed"; return; }
    make_root "$dir" "$root" || { fail "$case" "no overlay for the appliance tree"; return; }
    # The guest's system log (/tmp/syslog), emptied for this run.
    : >/tmp/syslog
    touch "$root/dev/log" && mount --bind /dev/log "$root/dev/log"
    chroot "$root" /volume1/upd@te/updater >/tmp/updater.out 2>&1
    status=$?
    wanted=$(cat "$dir/expect.status")
    size=$(stat -c %s "$dir/expect.flash")
    problems=""
    [ "$status" = "$wanted" ] || problems="$problems exit $status (wanted $wanted);"
    head -c "$size" "$MASTER" | cmp -s - "$dir/expect.flash" ||
        problems="$problems flash bytes differ ($(head -c "$size" "$MASTER" | cmp - "$dir/expect.flash" 2>&1 | head -n1));"
    kernel_layout >/tmp/layout.now
    cmp -s /tmp/layout.now "$dir/expect.layout" || problems="$problems kernel partitions differ;"
    ! grep -q 'UPDTRollBack() fail' /tmp/syslog || problems="$problems the roll-back failed;"
    [ -z "$reached" ] || grep -qF "$reached" /tmp/syslog || problems="$problems no [$reached] in the system log;"
    if [ -z "$problems" ]; then
        pass "$case"
        [ "$wanted" = 0 ] || grep -m1 -E 'KIVOMTD|fail to patch|UPDTUpdateConfig|Failed to accomplish' /tmp/syslog |
            sed "s/^.*updater: /VMNOTE $case first failure: /"
    else
        fail "$case" "$problems"
        grep -v records /tmp/updater.out | tail -n 5 | sed "s/^/VMNOTE $case output: /"
        sed "s/^/VMNOTE $case kernel: /" /tmp/layout.now
        sed "s/^/VMNOTE $case wanted: /" "$dir/expect.layout"
        grep -iE 'fail|error' /tmp/syslog | grep -vE 'command=|rsyncd.secrets|smmsp|mtd driver buffer' | tail -n 12 |
            sed "s/^/VMNOTE $case syslog: /"
    fi
    umount "$root/dev/log" "$root/proc" "$root/sys" "$root"
}

run_update update_fit fit
run_update update_outgrown outgrown
run_update update_config_fails config_fails
# rd.gz cannot move while a lower MTD number is free (its number would change): the patch
# stops there, after RedBoot and zImage were rewritten.
run_update update_patch_fails patch_fails hole "Finish updating [zImage]"
