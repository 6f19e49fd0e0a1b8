#!/usr/bin/env bash
# The running game as a screen reader meets it: the installed program on Xvfb with openbox,
# its accessibility over AT-SPI on a session bus of its own, read with pyatspi on the main
# menu, the selection screen and a question (tests/client/accessibility_tree.py).
#   bash tests/client/accessibility.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The buses, the X server and the game run in a session of their own, ended whole at the end:
# a bus daemon left behind would keep the test's output open.
if [[ -z ${QUIBO_A11Y_BUS:-} ]]; then
  QUIBO_A11Y_BUS=1 setsid dbus-run-session -- bash "$0" "$@" < /dev/null &
  leader=$!
  status=0
  wait "$leader" || status=$?
  kill -9 -- "-$leader" 2> /dev/null || true
  exit "$status"
fi
build=$(realpath "$1")
work=$(mktemp -d)
pids=()
finish() {
  local status=$?
  for pid in "${pids[@]}"; do kill -9 "$pid" 2> /dev/null || true; done
  [[ $status == 0 ]] || tail -20 "$work/game/quibo.log" 2> /dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
cmake --install "$build" --prefix "$work/game" > /dev/null
touch "$work/game/nosound.plz"

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
/usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
pids+=($!)
openbox --sm-disable > /dev/null 2>&1 &
pids+=($!)
sleep 1
(cd "$work/game" && QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=dummy \
  XDG_RUNTIME_DIR=$work exec ./quibo.vll "127.0.0.1:9|A11Y0123456789ABCDEF0123456789AB" > "$work/client.out" 2>&1) &
pids+=($!)

on_top() {
  for _ in $(seq 150); do
    [[ $(xdotool getactivewindow getwindowname 2> /dev/null) == "$1" ]] && return 0
    sleep 0.2
  done
  echo "FAILED: $1 never came on top" >&2
  return 1
}
tree() { /usr/bin/python3 "$here/accessibility_tree.py" "$@"; }

status=0
on_top MAIN
tree MAIN JOGAR "JOGAR ON-LINE" RECORDES "CRÉDITOS" SAIR || status=1
# The online forms by keys only, moved through as the screen reader names each control (a
# server is named on the command line; none is asked before CONECTAR).
press() { tree --tab-to "$1" "$2" && xdotool key Return; }
xdotool key Tab Tab Return
on_top FormLogin
tree FormLogin Conta Senha "Lembrar conta e senha" CONECTAR "NOVA CONTA" VOLTAR || status=1
press FormLogin "NOVA CONTA" || status=1
on_top FormNovaConta
tree FormNovaConta Conta Apelido Senha "Confirme a senha" Sexo "Data de nascimento" E-mail Cidade Estado \
  VOLTAR REGISTRAR || status=1
press FormNovaConta VOLTAR || status=1
on_top FormLogin
press FormLogin VOLTAR || status=1
on_top MAIN
xdotool mousemove 407 243 click 1
on_top FormPackages
xdotool mousemove 166 97 click 1 type Jogadora
xdotool mousemove 530 343 click 1
sleep 0.5
tree FormPackages "Jogador 1" "Jogador 8" "Apagar o nome do jogador 1" Pacotes Categorias Selecionadas \
  "Participantes: 1" INICIAR VOLTAR || status=1
xdotool mousemove 690 570 click 1
on_top FormGAME
sleep 1
tree FormGAME 'Errar: R$*' 'Parar: R$*' 'Acertar: R$ 1.000' UNIVERSITÁRIOS PLACAS CARTAS "PULAR 1" "PULAR 3" \
  PARAR Tempo "Tempo: *" "Resposta 1" "Resposta 4" || status=1
exit $status
