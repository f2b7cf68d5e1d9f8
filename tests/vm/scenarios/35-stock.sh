# What the stock kernel backend relies on from the kernel's MTD partitions (BLKPG on the master):
# a partition deleted and added again takes the lowest free number, so it keeps its own when the
# numbers below it are taken; and what a deletion does to a partition that is held open.
. /scenarios/lib.sh
MASTER=/dev/mtd0
B=65536
drop_partitions
mtdpart add "$MASTER" one 0 $((4 * B))
mtdpart add "$MASTER" two $((4 * B)) $((4 * B))
mtdpart add "$MASTER" three $((8 * B)) $((4 * B))

# "number name offset size" of the partition named $1.
where() {
    for p in /sys/class/mtd/mtd*/; do
        [ -r "$p/offset" ] && [ "$(cat "$p/name")" = "$1" ] || continue
        echo "$(basename "$p") $1 $(cat "$p/offset") $(cat "$p/size")"
    done
}

mtdpart del "$MASTER" 2 && mtdpart add "$MASTER" two $((4 * B)) $((6 * B))
expect stock_readd_number "mtd2 two $((4 * B)) $((6 * B))" "$(where two)"

# Held open: the kernel may refuse the deletion (EBUSY) or let it go; the port holds none.
exec 3<"/dev/mtd2"
if mtdpart del "$MASTER" 2 2>/tmp/del.err; then
    note stock_readd_number "a partition held open was deleted"
    mtdpart add "$MASTER" two $((4 * B)) $((6 * B))
else
    note stock_readd_number "a partition held open was not deleted: $(cat /tmp/del.err)"
fi
exec 3<&-

# With a lower number free, the added partition takes it instead.
mtdpart del "$MASTER" 1 && mtdpart del "$MASTER" 3 && mtdpart add "$MASTER" three $((10 * B)) $((2 * B))
expect stock_lowest_free_number "mtd1 three $((10 * B)) $((2 * B))" "$(where three)"
