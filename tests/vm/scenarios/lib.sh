# Helpers of the scenarios: result lines and checks.
#   pass CASE | fail CASE DETAIL...    one result line per case
#   expect CASE WANTED GOT             pass when equal, else fail with both
#   note CASE TEXT...                  a line of detail for the case's test output
pass() { echo "VMTEST $1 PASS"; }
fail() { c=$1; shift; echo "VMTEST $c FAIL $*"; }
note() { c=$1; shift; echo "VMNOTE $c $*"; }
expect() {
    if [ "$2" = "$3" ]; then pass "$1"; else fail "$1" "wanted [$2] got [$3]"; fi
}
# Waits up to $2 seconds for the command after it to succeed.
wait_for() {
    n=$1; shift
    while ! "$@" 2>/dev/null; do
        n=$((n - 1))
        [ "$n" -gt 0 ] || return 1
        sleep 1
    done
}
# Deletes every partition of the flash (mtd0, the mtdram master), through the master.
drop_partitions() {
    for p in /sys/class/mtd/mtd*/; do
        n=${p%/}; n=${n##*/}
        case $n in mtd0|*ro) continue ;; esac
        mtdpart del /dev/mtd0 "${n#mtd}" || return 1
    done
}
