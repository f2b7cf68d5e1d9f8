# Interfaces, bonding and MTU over dummy interfaces, through the library's calls.
. /scenarios/lib.sh
vmtest=/usr/storalis/vmtest
ip link set lo up
for i in eth0 eth1 eth2; do ip link add "$i" type dummy; done
echo +bond0 >/sys/class/net/bonding_masters
echo active-backup >/sys/class/net/bond0/bonding/mode
echo +eth0 >/sys/class/net/bond0/bonding/slaves
echo +eth1 >/sys/class/net/bond0/bonding/slaves
for i in bond0 eth0 eth1 eth2; do ip link set "$i" up; done

ports=$($vmtest ifaces 1)
addressed=$($vmtest ifaces 2)
if [ "$ports" = "eth0 eth1 eth2" ] && [ "$addressed" = "bond0 eth2" ]; then
    pass net_listing
else
    fail net_listing "physical [$ports] (wanted eth0 eth1 eth2), addressed [$addressed] (wanted bond0 eth2)"
fi

expect net_bond "mode=3 slaves=eth0,eth1" "$($vmtest bond bond0)"

# The running MTU through the library, then the setting: a dummy port reports no link speed,
# so only the setting changes.
printf 'eth2_mtu="1500"\n' >/etc/kivoinfo.conf
mkdir -p /tmp/lock
$vmtest set-mtu eth2 9000
running=$(cat /sys/class/net/eth2/mtu) read_back=$($vmtest mtu eth2)
$vmtest set-mtu-value eth2 4000
setting=$(grep '^eth2_mtu=' /etc/kivoinfo.conf)
if [ "$running" = 9000 ] && [ "$read_back" = 9000 ] && [ "$setting" = 'eth2_mtu="4000"' ] &&
    [ "$(cat /sys/class/net/eth2/mtu)" = 9000 ]; then
    pass net_mtu
else
    fail net_mtu "running [$running] read back [$read_back] setting [$setting] after [$(cat /sys/class/net/eth2/mtu)]"
fi
