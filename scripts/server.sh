#!/usr/bin/env bash
# Builds the game server and installs it, with the question bank as package 1, into
# dist/quibo-server. Start it with dist/quibo-server/quibo-server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBO_TESTS=OFF -DQUIBO_BENCH=OFF
cmake --build "$root/build/release" -j2 --target quibo-server
cmake --install "$root/build/release" --component server --prefix "$root/dist/quibo-server"
echo "Installed: $root/dist/quibo-server/quibo-server"
