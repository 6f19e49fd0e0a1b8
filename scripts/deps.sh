#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need; only what is missing.
#   bash scripts/deps.sh [tests|package]   (tests: also what only the tests use; package: what
#   building the Debian packages takes)
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev libssl-dev
  # the question database: Firebird embedded (no server process) and its tools
  firebird3.0-server-core libfbclient2 firebird-dev firebird3.0-utils
  # media generation and the audio/film libraries
  espeak-ng sox libsox-fmt-base vorbis-tools ffmpeg libvorbis-dev libsdl2-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # the voice of the spoken questions
  libespeak-ng-dev
  # run: the X11 platform plugin and the fonts the screens are drawn with
  qt6-qpa-plugins fonts-liberation fonts-dejavu-core
  # tests and benchmarks; the desktop test's X server, window manager and X tools
  libgtest-dev libgmock-dev libbenchmark-dev openssl clang-format
  # the game server: Asio, SQLite, and PostgreSQL's client library for servers on several hosts
  libasio-dev libsqlite3-dev libpq-dev
  # the updater: archives, HTTP, and the test mirrors
  libarchive-dev libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev curl
  xvfb openbox xdotool x11-utils
  # the online tests run in a network of their own (unshare + ip)
  iproute2 util-linux
  # the fuzz targets: clang's libFuzzer and sanitizers
  clang libclang-rt-14-dev
)
# Building and checking the Debian packages (scripts/package.sh; the tests check them too).
if [[ "${1:-}" == tests || "${1:-}" == package ]]; then
  packages+=(dpkg-dev lintian desktop-file-utils appstream)
fi
if [[ "${1:-}" == tests ]]; then
  # Trying the installed packages: the player's processes are found and stopped by name.
  packages+=(procps)
  # The accessibility tree read as a screen reader reads it: AT-SPI on a session bus.
  packages+=(at-spi2-core python3-pyatspi dbus)
fi
if [[ "${1:-}" == tests ]]; then
  # The server's tests start a PostgreSQL cluster of their own in a temporary folder.
  packages+=(postgresql-15)
  # The package makes and starts a cluster of its own unless told not to; the tests need none.
  if [[ ! -e /etc/postgresql-common/createcluster.conf ]]; then
    mkdir -p /etc/postgresql-common
    echo "create_main_cluster = false" > /etc/postgresql-common/createcluster.conf
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-confold "${missing[@]}"
fi
