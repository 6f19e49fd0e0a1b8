#!/usr/bin/env bash
# Grabs the main screens on the offscreen platform into docs/screens, as the game shows
# them with its own pictures and the shipped questions. Run after scripts/test.sh (or any
# build of build/test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
cmake --build "$build" -j2
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
"$build/tests/test_fullgame" > /dev/null
"$build/tests/test_game" --gtest_filter='*Finished*' > /dev/null
"$build/tests/test_packages" --gtest_filter='*Grabbed*' > /dev/null
"$build/tests/test_credits" > /dev/null
"$build/tests/test_login" --gtest_filter='*Registered*:*ServerList*' > /dev/null
"$build/tests/test_rooms" --gtest_filter='*RealServer*' > /dev/null
"$build/tests/test_lobby" --gtest_filter='*RealServer*:*NeverStuck*' > /dev/null
"$build/tests/test_updaterforms" > /dev/null
mkdir -p "$root/docs/screens"
for shot in menu pacotes jogo valor recordes creditos login novaconta servidores salas criarsala lobby partida assistindo atualizador atualizador_online atualizador_proxy novidades; do
  cp "$build/screens/$shot.png" "$root/docs/screens/$shot.png"
done
echo "Screens in $root/docs/screens"
