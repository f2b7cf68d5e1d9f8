# The write phase against flashcp -v and the bare loop: one 10 MiB partition, the 8 MB image.
. /scenarios/lib.sh
for p in /sys/class/mtd/mtd*/; do
    n=${p%/}; n=${n##*/}
    case $n in mtd0|*ro) continue ;; esac
    mtdpart del /dev/mtd0 "${n#mtd}"
done
mtdpart add /dev/mtd0 bench 0 $((10 * 1048576))
figures=$(/usr/storalis/vmtest bench /dev/mtd1 /scenario/bench/image 3)
if [ $? = 0 ]; then
    echo "VMBENCH bench $figures"
    pass bench
else
    fail bench "$figures"
fi
