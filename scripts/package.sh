#!/usr/bin/env bash
# Builds the Debian packages of the game and of the game server into dist/, and checks them
# with lintian, desktop-file-validate and appstreamcli:
#   bash scripts/package.sh [--build DIR] [--build-number N]
# --build DIR         package that build tree (default: build/release, built here first)
# --build-number N    a newer build of the same version: VERSION+bN
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
number=
while (($#)); do
  case $1 in
  --build) build=$(realpath "$2"); shift 2 ;;
  --build-number) number=$2; shift 2 ;;
  *) echo "usage: bash scripts/package.sh [--build DIR] [--build-number N]" >&2; exit 2 ;;
  esac
done
[[ -z $number || $number =~ ^[1-9][0-9]*$ ]] || { echo "package.sh: --build-number takes a number" >&2; exit 2; }

id=br.com.quibo.Zanfar2006
homepage=https://quibo.com.br
maintainer="quibo <equipe@quibo.com.br>"

bash "$root/scripts/deps.sh" package
if [[ $build == "$root/build/release" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBO_TESTS=OFF -DQUIBO_BENCH=OFF
  cmake --build "$build" -j2
fi
# The version is the project's, in the build's CMakeLists.txt.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "package.sh: $build is not a configured build tree" >&2; exit 1; }
[[ -z $number ]] || version+=+b$number
icons=$(sed -n 's/^QUIBO_ICONS_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
[[ -n $icons && -d $icons/hicolor ]] || { echo "package.sh: $build has no media (-DQUIBO_MEDIA=ON) or its icons are not drawn" >&2; exit 1; }
# The release date: the last commit's, so that a build of one commit is the same package.
date=$(git -C "$root" log -1 --format=%cs 2> /dev/null || date -u +%F)
stamp=$(date -u -R -d "$date")
export SOURCE_DATE_EPOCH=$(date -u -d "$date" +%s)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$root/dist"

# Puts a text file in place with the package's words filled in.
fill() {
  mkdir -p "$(dirname "$2")"
  sed -e "s|@QUIBO_VERSION@|$version|g" -e "s|@QUIBO_DATE@|$date|g" -e "s|@QUIBO_HOMEPAGE@|$homepage|g" \
    -e "s|@QUIBO_SYSTEM_FOLDER@|/usr/lib/quibo|g" "$1" > "$2"
}

# What every package carries: its man page, copyright and changelog.
documents() { # package, man page, section
  local tree=$stage/$1 doc=$stage/$1/usr/share/doc/$1
  mkdir -p "$doc" "$tree/usr/share/man/man$3"
  gzip -9n < "$2" > "$tree/usr/share/man/man$3/$(basename "$2").gz"
  cat > "$doc/copyright" << COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quibo
Source: $homepage

Files: *
Copyright: 2005-${date%%-*} quibo
License: proprietary
 All rights reserved. ZANFAR 2006, its programs, questions, pictures, sounds and films
 are the work of the quibo team.
COPYRIGHT
  printf '%s (%s) stable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$1" "$version" "$version" "$maintainer" "$stamp" | gzip -9n > "$doc/changelog.gz"
}

# The libraries the programs need, as dpkg-shlibdeps finds them.
libraries() {
  local work=$stage/shlibs
  mkdir -p "$work/debian"
  printf 'Source: quibo\n\nPackage: quibo\nArchitecture: amd64\n' > "$work/debian/control"
  local found
  found=$(cd "$work" && dpkg-shlibdeps -O "${@/#/-e}" 2> "$work/errors") || { cat "$work/errors" >&2; return 1; }
  sed -n 's/^shlibs:Depends=//p' <<< "$found"
}

# Ownership and modes as Debian expects them, binaries stripped, then the archive.
seal() { # package, control fields, files for the owner's eyes only
  local tree=$stage/$1 private
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f ! -perm -u+x -exec chmod 0644 {} +
  find "$tree" -type f -perm -u+x -exec chmod 0755 {} +
  for private in "${@:3}"; do
    chmod 0600 "$tree/$private"
  done
  mkdir -p "$tree/DEBIAN"
  { printf '%s' "$2"; echo "Installed-Size: $(du -sk --apparent-size --exclude=DEBIAN "$tree" | cut -f1)"; } \
    > "$tree/DEBIAN/control"
  for script in "$stage/$1.scripts"/*; do
    [[ -e $script ]] && install -m 0755 "$script" "$tree/DEBIAN/"
  done
  [[ ! -e $stage/$1.conffiles ]] || install -m 0644 "$stage/$1.conffiles" "$tree/DEBIAN/conffiles"
  local deb=$root/dist/${1}_${version}_amd64.deb
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" > /dev/null
  echo "Built $deb"
}

strip_programs() {
  for program in "$@"; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
  done
}

# The game: the program folder, read-only under /usr/lib/quibo; each player runs a copy of
# his own that the quibo command makes and keeps (packaging/quibo.in).
game=$stage/quibo
echo "Staging the game"
cmake --install "$build" --prefix "$game/usr/lib/quibo" > /dev/null
programs=("$game/usr/lib/quibo/quibo.exe" "$game/usr/lib/quibo/quibo.vll" "$game/usr/lib/quibo/quibo.vau")
strip_programs "${programs[@]}"
# Debian keeps the commands of games in /usr/games.
fill "$root/packaging/quibo.in" "$game/usr/games/quibo"
chmod 0755 "$game/usr/games/quibo"
fill "$root/packaging/$id.desktop" "$game/usr/share/applications/$id.desktop"
fill "$root/packaging/$id.metainfo.xml.in" "$game/usr/share/metainfo/$id.metainfo.xml"
mkdir -p "$game/usr/share/icons"
cp -r "$icons/hicolor" "$game/usr/share/icons/"
documents quibo "$root/packaging/quibo.6" 6
depends=$(libraries "${programs[@]}")
seal quibo "Package: quibo
Version: $version
Architecture: amd64
Maintainer: $maintainer
Depends: $depends, firebird3.0-server-core, qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core
Section: games
Priority: optional
Homepage: $homepage
Description: quiz game: sixteen questions up to R\$ 1.000.000
 ZANFAR 2006 is a quiz game in Brazilian Portuguese. Climb a ladder of sixteen
 multiple-choice questions, from R\$ 1.000 up to R\$ 1.000.000, with three
 lifelines: skips, cards that take wrong answers away, the audience and three
 students.
 .
 One to eight people play in turns at one computer; online, two to eight
 players meet in rooms on a game server and answer the same questions at once.
"

# The game server: the program, the question bank it serves, its settings and its units.
server=$stage/quibo-server
echo "Staging the game server"
cmake --install "$build" --component server --prefix "$stage/server-folder" > /dev/null
install -D -m 0755 "$stage/server-folder/quibo-server" "$server/usr/bin/quibo-server"
strip_programs "$server/usr/bin/quibo-server"
mkdir -p "$server/usr/share/quibo-server"
cp -r "$stage/server-folder/packages" "$server/usr/share/quibo-server/"
install -D -m 0644 "$root/packaging/quibo-server.service" "$server/lib/systemd/system/quibo-server.service"
install -D -m 0644 "$root/server/systemd/quibo-server@.service" "$server/lib/systemd/system/quibo-server@.service"
install -D -m 0644 "$root/packaging/quibo-server.cfg" "$server/etc/quibo/quibo-server.cfg"
documents quibo-server "$root/packaging/quibo-server.8" 8
mkdir -p "$stage/quibo-server.scripts"
cp "$root/packaging/server"/{postinst,prerm,postrm} "$stage/quibo-server.scripts/"
echo /etc/quibo/quibo-server.cfg > "$stage/quibo-server.conffiles"
depends=$(libraries "$server/usr/bin/quibo-server")
seal quibo-server "Package: quibo-server
Version: $version
Architecture: amd64
Maintainer: $maintainer
Depends: $depends, adduser
Section: net
Priority: optional
Homepage: $homepage
Description: game server of the ZANFAR 2006 quiz game
 The account server and the room servers of ZANFAR 2006: players log in, meet
 in rooms and answer the same questions at once, refereed by the server. One
 process serves friends with its accounts in SQLite; account and room servers
 on several hosts share a PostgreSQL database.
 .
 The package runs the server as a systemd service of its own user, with its
 settings in /etc/quibo/quibo-server.cfg and its data in /var/lib/quibo-server.
" etc/quibo/quibo-server.cfg

echo "Checking the packages"
desktop-file-validate "$root/packaging/$id.desktop"
fill "$root/packaging/$id.metainfo.xml.in" "$stage/$id.metainfo.xml"
appstreamcli validate --no-net --explain "$stage/$id.metainfo.xml"
# Errors fail the build; the warnings left are explained in the README.
lintian --fail-on error "$root/dist/quibo_${version}_amd64.deb" "$root/dist/quibo-server_${version}_amd64.deb"
