#!/usr/bin/env bash
# The Debian packages as a player and an operator meet them, on this machine (as root):
# builds both from the test build and checks them (scripts/package.sh), installs them, starts
# the game from its menu entry as an ordinary user on a real X desktop and plays until a
# record is written, installs a newer build over it, runs the installed server as its service
# would and logs into it, then purges both and looks for anything left behind.
#   bash tests/packaging/check.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/test}")
id=br.com.quibo.Zanfar2006
player=quibo-jogador
home=/home/$player
work=$(mktemp -d)
pids=()
finish() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  pkill -u "$player" 2> /dev/null || true
  pkill -u quibo-server 2> /dev/null || true
  if ((status != 0)); then
    echo "--- the windows on top, one after the other:"
    cat "$work/titles" 2> /dev/null || true
    echo "--- what the game logged:"
    cat "$home/.local/share/quibo/quibo.log" 2> /dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap finish EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

step "Building and checking the packages"
bash "$root/scripts/package.sh" --build "$build"
bash "$root/scripts/package.sh" --build "$build" --build-number 1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
newer=$version+b1
for p in quibo quibo-server; do
  dpkg -s "$p" > /dev/null 2>&1 && apt-get purge -y -qq "$p" > /dev/null
done

step "Installing them"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$root/dist/quibo_${version}_amd64.deb" "$root/dist/quibo-server_${version}_amd64.deb" > /dev/null
[[ -x /usr/games/quibo && -x /usr/lib/quibo/quibo.vll && -e /usr/share/icons/hicolor/256x256/apps/$id.png ]] ||
  fail "the game's files are not where the package puts them"

step "Playing the installed game as an ordinary user"
id "$player" > /dev/null 2>&1 || useradd --create-home --shell /bin/sh "$player"
home=$(getent passwd "$player" | cut -d: -f6)
rm -rf "$home/.local/share/quibo"
folder=$home/.local/share/quibo
as_player() {
  runuser -u "$player" -- env -i HOME="$home" USER="$player" PATH=/usr/games:/usr/bin:/bin DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy LANG=C.UTF-8 "$@"
}
# A display of its own with a window manager, both the player's.
runuser -u "$player" -- Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -1 "$work/display")
as_player openbox --sm-disable > /dev/null 2>&1 &
pids+=($!)
sleep 2
touch "$work/before-the-game"
sleep 1
# The menu entry's command, as the desktop runs it.
command=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop" | sed 's/ *%[a-zA-Z]//g')
as_player sh -c "$command" > "$work/game.out" 2>&1 &
game=$!
pids+=($game)

# The updater ends once it has started the game: the game runs while either program does.
running() { pgrep -u "$player" -x 'quibo.(exe|vll)' > /dev/null; }
window() { as_player xdotool getactivewindow getwindowname 2> /dev/null || true; }
click() { as_player xdotool mousemove "$1" "$2" click 1 > /dev/null 2>&1 || true; }
records=$folder/zfmg.dat
typed=
# A player who answers the first answer of every question until a result makes the records,
# then leaves through the menu.
# The first start makes the player's folder before the updater comes up.
for _ in $(seq 300); do running && break; sleep 0.2; done
running || fail "the game did not start: $(cat "$work/game.out")"
for _ in $(seq 900); do
  running || break
  title=$(window)
  [[ $title == "${seen:-}" ]] || echo "$title" >> "$work/titles"
  seen=$title
  case $title in
  "Mossgate Studios")
    # Not on line.
    w=$(as_player xdotool getactivewindow)
    as_player xdotool mousemove --window "$w" 254 234 click 1 > /dev/null 2>&1 || true
    ;;
  "Exibindo Video: "*) as_player xdotool key Escape > /dev/null 2>&1 || true ;;
  MAIN)
    if [[ -s $records ]]; then click 407 547; else click 407 243; fi # SAIR or JOGAR
    ;;
  FormPackages)
    if [[ -s $records ]]; then
      click 110 570 # VOLTAR
    else
      if [[ -z $typed ]]; then
        click 166 97
        as_player xdotool type --delay 50 "Jogadora" > /dev/null 2>&1 || true
        click 530 343 # every category
        typed=yes
      fi
      click 690 570 # INICIAR
    fi
    ;;
  FormGAME)
    click 210 402
    sleep 0.5
    click 210 402
    ;;
  esac
  sleep 0.4
done
! running || fail "the game did not end after the record ($(window) on top)"
wait "$game" || fail "the game ended with status $?: $(cat "$work/game.out")"
[[ -s $records ]] || fail "no record was written"
[[ $(stat -c %U "$folder") == "$player" && -x $folder/quibo.vll && -L $folder/images/fundo.jpg ]] ||
  fail "the player's folder is not his or not made as it should be"
changed=$(find /usr -xdev \( -newer "$work/before-the-game" -o -cnewer "$work/before-the-game" \) -print -quit)
[[ -z $changed ]] || fail "the game wrote under /usr: $changed"
cp "$records" "$work/records"

step "A second player on the same computer"
other=quibo-jogador2
id "$other" > /dev/null 2>&1 || useradd --create-home --shell /bin/sh "$other"
others=$(getent passwd "$other" | cut -d: -f6)
rm -rf "$others/.local/share/quibo"
# Off screen: the folder is made before the updater asks anything.
runuser -u "$other" -- env -i HOME="$others" PATH=/usr/games:/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  timeout 10 sh -c "$command" > /dev/null 2>&1 || true
[[ -x $others/.local/share/quibo/quibo.exe && ! -e $others/.local/share/quibo/zfmg.dat ]] ||
  fail "the second player did not get a folder of his own"
[[ $(stat -c %U "$others/.local/share/quibo") == "$other" ]] || fail "the second player's folder is not his"
cmp -s "$records" "$work/records" || fail "the second player changed the first one's records"

step "Installing a newer build over it"
apt-get install -y -qq "$root/dist/quibo_${newer}_amd64.deb" > /dev/null
as_player sh -c "$command" > "$work/game.out" 2>&1 &
game=$!
pids+=($game)
for _ in $(seq 100); do [[ $(window) == "Mossgate Studios" ]] && break; sleep 0.2; done
[[ $(window) == "Mossgate Studios" ]] || fail "the game did not start after the upgrade"
pkill -u "$player" -x 'quibo.exe'
[[ $(cat "$folder/.package-version") == "$newer" ]] || fail "the player's folder was not brought forward"
cmp -s "$records" "$work/records" || fail "the upgrade lost the player's records"

step "Running the installed server as its service would"
start=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/quibo-server.service)
[[ $(stat -c '%U %a' /etc/quibo/quibo-server.cfg) == "quibo-server 600" ]] || fail "the server's settings are not its own"
runuser -u quibo-server -- $start 2> "$work/server.log" &
server=$!
pids+=($server)
for _ in $(seq 100); do (: < /dev/tcp/127.0.0.1/7770) 2> /dev/null && break; sleep 0.1; done
QUIBO_INSTALLED_SERVER_PORT=7770 "$build/tests/installed_server" --gtest_brief=1 ||
  fail "the installed server did not take a login: $(cat "$work/server.log")"
kill -TERM "$server"
wait "$server" || true
[[ -e /var/lib/quibo-server/quibo-server.db && $(stat -c %U /var/lib/quibo-server/quibo-server.db) == quibo-server ]] ||
  fail "the server's accounts are not in its data folder"

step "Purging both"
apt-get purge -y -qq quibo quibo-server > /dev/null
left=$(dpkg -L quibo quibo-server 2> /dev/null || true; ls -d /usr/lib/quibo /usr/games/quibo /usr/bin/quibo-server \
  /etc/quibo /var/lib/quibo-server /lib/systemd/system/quibo-server.service /usr/share/quibo-server \
  /etc/systemd/system/multi-user.target.wants/quibo-server.service 2> /dev/null || true)
[[ -z $left ]] || fail "purging left: $left"
! getent passwd quibo-server > /dev/null || fail "purging left the user quibo-server"
! getent group quibo-server > /dev/null || fail "purging left the group quibo-server"
[[ -s $records ]] || fail "purging the game took the player's records"
echo "The packages install, play, upgrade, serve and purge cleanly."
