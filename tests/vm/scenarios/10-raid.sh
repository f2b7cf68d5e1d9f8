# md RAID1 and RAID5 on loop devices: KIVORaidInfoGet in sync, degraded and rebuilding; then
# vgsmith's new LVM on the RAID5, its dump and its clean.
. /scenarios/lib.sh
mkdir -p /tmp/disks
for i in 0 1 2 3 4 5 6 7; do
    dd if=/dev/zero of=/tmp/disks/d$i bs=1048576 count=0 seek=16 2>/dev/null
    losetup /dev/loop$i /tmp/disks/d$i
done
echo 200000 >/proc/sys/dev/raid/speed_limit_max

# "type status sync raid_disks array member disks" as vmtest prints them, from the kernel's view.
raid() { /usr/storalis/vmtest raid "$1"; }
sizes() {  # array= and member= of md device $1, from blockdev and sysfs
    echo "array=$(blockdev --getsize64 "/dev/$1") member=$(($(cat /sys/block/$1/md/component_size) * 1024))"
}
field() { echo "$1" | tr ' ' '\n' | grep "^$2=" | cut -d= -f2; }
idle() { [ "$(cat /sys/block/$1/md/sync_action)" = idle ] && [ "$(cat /sys/block/$1/md/degraded)" = 0 ]; }
recovering() {
    [ "$(cat /sys/block/$1/md/sync_action)" = recover ] && [ "$(cut -d' ' -f1 /sys/block/$1/md/sync_completed)" -gt 0 ]
}

# check CASE MD WANTED: the fields named in WANTED ("type=2 status=1 ...") against the record.
check() {
    got=$(raid "/dev/$2")
    bad=""
    for kv in $3; do
        [ "$(field "$got" "${kv%%=*}")" = "${kv#*=}" ] || bad="$bad $kv"
    done
    if [ -z "$bad" ]; then pass "$1"; else fail "$1" "wanted$bad; got [$got]"; fi
}

# degrade_and_rebuild PREFIX MD TYPE SLOTS FAILED SPARE
degrade_and_rebuild() {
    mdadm /dev/$2 --fail /dev/$5 >/dev/null 2>&1
    check "$1_degraded" "$2" "type=$3 status=2 raid_disks=$4"
    mdadm /dev/$2 --remove /dev/$5 >/dev/null 2>&1
    # Slow enough that the recovery is seen under way.
    echo 200 >/proc/sys/dev/raid/speed_limit_max
    mdadm /dev/$2 --add /dev/$6 >/dev/null 2>&1
    if wait_for 30 recovering "$2"; then
        check "$1_rebuilding" "$2" "type=$3 status=2 sync=1 raid_disks=$4"
    else
        fail "$1_rebuilding" "no recovery seen: $(cat /sys/block/$2/md/sync_action)"
    fi
    echo 200000 >/proc/sys/dev/raid/speed_limit_max
    wait_for 120 idle "$2"
}

mdadm --create /dev/md0 --run --assume-clean --metadata=1.2 --level=1 --raid-devices=2 \
    /dev/loop0 /dev/loop1 >/tmp/mdadm.out 2>&1 || sed 's/^/VMNOTE raid1_info mdadm: /' /tmp/mdadm.out
check raid1_info md0 "type=2 status=1 sync=0 raid_disks=2 $(sizes md0) disks=/dev/loop1:0,/dev/loop0:0"
degrade_and_rebuild raid1 md0 2 2 loop1 loop2
check raid1_rebuilt md0 "type=2 status=1 sync=0 raid_disks=2 disks=/dev/loop2:0,/dev/loop0:0"

mdadm --create /dev/md1 --run --assume-clean --metadata=1.2 --level=5 --chunk=64 --raid-devices=4 \
    /dev/loop3 /dev/loop4 /dev/loop5 /dev/loop6 >/tmp/mdadm.out 2>&1 || sed 's/^/VMNOTE raid5_info mdadm: /' /tmp/mdadm.out
check raid5_info md1 "type=3 status=1 sync=0 raid_disks=4 $(sizes md1)"
degrade_and_rebuild raid5 md1 3 4 loop6 loop7

# A RAID5 of four disks in 64 KiB chunks has a 192 KiB stripe: vgsmith asks for 128 KiB of
# metadata, so the first extent starts at the first stripe boundary after it.
lv=$(vgsmith -N /dev/vg1,/dev/md1 2>/tmp/vgsmith.err)
status=$?
pe_start=$(pvs --noheadings --units k --nosuffix -o pe_start /dev/md1 2>/dev/null | tr -d ' ')
if [ "$status" = 0 ] && [ "$lv" = /dev/vg1/lv ] && [ "$pe_start" = 192.00 ] && [ -b /dev/vg1/lv ]; then
    pass vgsmith_new_raid5
else
    fail vgsmith_new_raid5 "exit $status, printed [$lv], pe_start [$pe_start] (wanted 192.00), $(tail -n1 /tmp/vgsmith.err)"
fi
note vgsmith_new_raid5 "pvs: $(pvs --noheadings -o pv_name,vg_name,pe_start --units k /dev/md1 2>&1)"

vgsmith -D
status=$?
if [ "$status" = 0 ] && grep -q '^\[/dev/vg1\]' /etc/lvm.conf && grep -q '/dev/md1' /etc/lvm.conf &&
    grep -q '/dev/vg1' /tmp/lvm.status; then
    pass vgsmith_dump
else
    fail vgsmith_dump "exit $status; lvm.conf [$(tr '\n' '|' </etc/lvm.conf)] lvm.status [$(tr '\n' '|' </tmp/lvm.status)]"
fi

# A PV label on a plain disk (/dev/sdc: a loop device under that name) is not allowed: the clean
# job removes it and leaves the VG on the md device as it is.
dd if=/dev/zero of=/tmp/disks/sdc bs=1048576 count=0 seek=8 2>/dev/null
loop=$(losetup -f)
losetup "$loop" /tmp/disks/sdc
mknod /dev/sdc b $(tr : ' ' <"/sys/block/${loop#/dev/}/dev")
pvcreate -ff -y /dev/sdc >/dev/null 2>&1
before=$(pvs --noheadings -o pv_name 2>/dev/null | tr -d ' ' | tr '\n' ' ')
vgsmith -C
status=$?
after=$(pvs --noheadings -o pv_name 2>/dev/null | tr -d ' ' | tr '\n' ' ')
vg=$(pvs --noheadings -o vg_name /dev/md1 2>/dev/null | tr -d ' ')
if [ "$status" = 0 ] && [ "$before" = "/dev/md1 /dev/sdc " ] && [ "$after" = "/dev/md1 " ] && [ "$vg" = vg1 ]; then
    pass vgsmith_clean
else
    fail vgsmith_clean "exit $status, PVs before [$before] after [$after], vg of md1 [$vg]"
fi
