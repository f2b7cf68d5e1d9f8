# Whole FIS updates by the real updater on mtdram partitions added through the master, in a
# chroot that holds the appliance tree staged by vmstage (/scenario/<name>).
. /scenarios/lib.sh
MASTER=/dev/mtd0          # mtdram, the kernel's first MTD device; partitions are added after it

# Every partition of the master deleted, the flash erased and written with the scenario's bytes,
# the partitions of its layout added in order (numbers 1 and up). With a hole, one more
# partition is added after the second and deleted again, so that number stays free.
prepare_flash() {
    dir=$1 hole=$2
    for p in /sys/class/mtd/mtd*/; do
        n=$(basename "$p")
        case $n in mtd0|*ro) continue ;; esac
        mtdpart del "$MASTER" "${n#mtd}" || return 1
    done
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

# The kernel's partitions of the master, as "start size name" in flash order.
kernel_layout() {
    for p in /sys/class/mtd/mtd*/; do
        [ -r "$p/offset" ] && [ "$(basename "$p")" != mtd0 ] || continue
        echo "$(cat "$p/offset") $(cat "$p/size") $(cat "$p/name")"
    done | sort -n
}

# The chroot: the guest's programs (hard links), the scenario's tree over them, /dev with the
# appliance's names for the partitions (by name from sysfs) and a node for the master.
make_root() {
    dir=$1 root=$2
    rm -rf "$root" && mkdir -p "$root"
    cp -al /usr /etc "$root/"
    for l in bin sbin lib lib64; do ln -s "usr/$l" "$root/$l"; done
    mkdir -p "$root/proc" "$root/sys" "$root/dev" "$root/tmp" "$root/var/log" "$root/run"
    (cd "$dir/root" && tar cf - .) | (cd "$root" && tar xf -)
    mknod "$root/dev/null" c 1 3; mknod "$root/dev/zero" c 1 5; mknod "$root/dev/urandom" c 1 9
    chmod 666 "$root/dev/null" "$root/dev/zero" "$root/dev/urandom"
    mknod "$root/dev/flash" c 90 0
    k=0
    while read -r start size name; do
        for p in /sys/class/mtd/mtd*/; do
            [ -r "$p/offset" ] && [ "$(cat "$p/name")" = "$name" ] || continue
            mknod "$root/dev/mtd$k" c $(cat "$p/dev" | tr : ' ')
        done
        k=$((k + 1))
    done <"$dir/layout"
    ln /usr/storalis/updater "$root/volume1/upd@te/updater"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
}

# run_update CASE SCENARIO [hole]
run_update() {
    case=$1 dir=/scenario/$2 root=/roots/$2  # beside /usr, for hard links
    prepare_flash "$dir" "${3:-}" || { fail "$case" "flash set-up failed"; return; }
    make_root "$dir" "$root"
    # The system log of the chroot: its own syslogd, so the updater's lines can be shown.
    chroot "$root" /bin/syslogd -O /tmp/syslog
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
    if [ -z "$problems" ]; then
        pass "$case"
    else
        fail "$case" "$problems"
        tail -n 5 /tmp/updater.out | sed "s/^/VMNOTE $case output: /"
        sed "s/^/VMNOTE $case kernel: /" /tmp/layout.now
        sed "s/^/VMNOTE $case wanted: /" "$dir/expect.layout"
        grep -v 'PATCHINFO' "$root/tmp/syslog" 2>/dev/null | grep -iE 'fail|error|mtd|fis' | tail -n 25 |
            sed "s/^/VMNOTE $case syslog: /"
    fi
    kill "$(chroot "$root" /bin/pidof syslogd)" 2>/dev/null
    umount "$root/proc" "$root/sys"
}

run_update update_fit fit
run_update update_outgrown outgrown
run_update update_config_fails config_fails
run_update update_patch_fails patch_fails hole
