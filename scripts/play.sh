#!/usr/bin/env bash
# Builds the game, installs the program folder into dist/quibo and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBO_TESTS=OFF -DQUIBO_BENCH=OFF
cmake --build "$root/build/release" -j2
cmake --install "$root/build/release" --prefix "$root/dist/quibo"
echo "Program folder: $root/dist/quibo"
# The player starts the updater, which asks about online play and starts the game; with a
# game server's address the client is started directly.
if (($#)); then
  exec "$root/dist/quibo/quibo.vll" "$@"
fi
exec "$root/dist/quibo/quibo.exe"
