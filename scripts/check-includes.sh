#!/usr/bin/env bash
# Reads the includes of the game server and the libraries it links: the game rules, the
# question formats, the protocol and the server include nothing of the screens, the database or the sound, and the
# core includes no Qt at all; nor do the release checks. Prints each offending line; fails when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

widgets='Q(Widget|Dialog|Label|Application|PushButton|LineEdit|MainWindow|Painter|Pixmap|Image|Timer|Abstract[A-Za-z]*|[A-Z][a-zA-Z]*(Edit|Box|View|Bar))\b|<Qt(Widgets|Gui)'
database='ibase\.h|firebird\.h|schema\.h|datamodule\.h|<Qt?Sql'
audio='SDL|vorbis|audio\.h|sound\.h|libav|filmplayer\.h'
qt='[<"]Q[A-Z][A-Za-z]*[>"]|<Qt[A-Za-z]*/|cp1252\.h|platform\.h|instance\.h|edits\.h|layout\.h'

status=0
check() {  # folder, pattern, what
    local hits
    hits=$(grep -rnE "^\s*#\s*include\s*[<\"]" "$1" --include='*.h' --include='*.cpp' | grep -E "$2" || true)
    if [[ -n $hits ]]; then
        echo "$1 must not include $3:"
        echo "$hits"
        status=1
    fi
}
for folder in rules questions protocol releases server; do
    check "$folder" "$widgets" "Qt Widgets or Qt Gui headers"
    check "$folder" "$database" "database headers"
    check "$folder" "$audio" "sound or film headers"
    check "$folder" "$qt" "Qt or desktop headers"
done
check common/core "$qt|$widgets" "Qt or desktop headers"
check common/core "$database|$audio" "database, sound or film headers"
((status == 0)) && echo "includes: rules, questions, protocol, releases, server and common/core stay within their layers"
exit $status
