# The write phase against flashcp -v and the bare loop: one 10 MiB partition, the 8 MB image.
. /scenarios/lib.sh
drop_partitions
mtdpart add /dev/mtd0 bench 0 $((10 * 1048576))
figures=$(/usr/storalis/vmtest bench /dev/mtd1 /scenario/bench/image 3)
if [ $? = 0 ]; then
    echo "VMBENCH bench $figures"
    pass bench
else
    fail bench "$figures"
fi
