#!/usr/bin/env bash
# Runs a test program in a network of its own: the loopback and one private interface that
# is up, which is all the client and the updater ask of a machine before they go on line.
# The test then needs nothing of the host's network, and runs on a machine without one.
# A network namespace needs root (and unshare and ip); without them the test runs on the
# host's network.
#   own-network.sh PROGRAM [ARGUMENT...]
set -euo pipefail
if ((EUID != 0)) || ! command -v unshare > /dev/null || ! command -v ip > /dev/null ||
    ! unshare --net true 2> /dev/null; then
    echo "own-network.sh: no network namespace here; the test runs on the host's network" >&2
    exec "$@"
fi
# The address is one of those kept for documentation: it leads nowhere.
exec unshare --net -- bash -euo pipefail -c '
    ip link set lo up
    # A dummy interface where the kernel has them, otherwise a pair of virtual ends.
    ip link add quibo0 type dummy 2> /dev/null ||
        { ip link add quibo0 type veth peer name quibo1 && ip link set quibo1 up; }
    ip address add 192.0.2.1/24 dev quibo0
    ip link set quibo0 up
    exec "$@"' own-network "$@"
