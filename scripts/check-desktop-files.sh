#!/usr/bin/env bash
# The game's desktop entry, its AppStream entry and the two manual pages (packaging/), as the
# desktop, the software centres and lintian read them:
#  - the desktop entry and the AppStream entry validate without a remark, the latter filled in
#    the way scripts/package.sh fills it, and both name the same application and icon;
#  - every English text of the AppStream entry has its Brazilian one, every screenshot is a
#    picture of docs/screens of the size it claims;
#  - both manual pages format without a warning, and quibo-server(8) tells every option and
#    setting that `quibo-server --help` lists.
# Prints every problem; fails when there is one.
#   bash scripts/check-desktop-files.sh [ROOT] [QUIBO_SERVER_PROGRAM]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
server=${2:-}
id=br.com.quibo.Zanfar2006
desktop=$root/packaging/$id.desktop
metainfo=$root/packaging/$id.metainfo.xml.in
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
problems=0
problem() {
    echo "$*"
    problems=$((problems + 1))
}
for tool in desktop-file-validate appstreamcli groff man; do
    command -v "$tool" > /dev/null || problem "$tool is missing (Debian: desktop-file-utils, appstream, groff-base, man-db)"
done
((problems == 0)) || exit 1

# The desktop entry.
out=$(desktop-file-validate "$desktop" 2>&1)
[[ -z $out ]] || problem "desktop-file-validate: $out"
key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(key Icon) == "$id" ]] || problem "$desktop: Icon is \"$(key Icon)\", not the application id $id"

# The AppStream entry, with the words the package fills in.
words=$(grep -o '@[A-Z_]*@' "$metainfo" | sort -u | tr '\n' ' ')
[[ $words == "@QUIBO_DATE@ @QUIBO_HOMEPAGE@ @QUIBO_VERSION@ " ]] ||
    problem "$metainfo: the package fills in @QUIBO_DATE@, @QUIBO_HOMEPAGE@ and @QUIBO_VERSION@, the file has: $words"
filled=$work/$id.metainfo.xml
sed -e 's|@QUIBO_VERSION@|0.1.0|g' -e 's|@QUIBO_DATE@|2026-12-14|g' -e 's|@QUIBO_HOMEPAGE@|https://quibo.com.br|g' \
    "$metainfo" > "$filled"
# The one remark left: the id has capitals, as the desktop entry's file name must match it.
out=$(appstreamcli validate --no-net --pedantic "$filled" 2>&1 | grep -E '^[EWIP]:' |
    grep -v "^P: $id:[0-9]*: cid-contains-uppercase-letter")
[[ -z $out ]] || problem "appstreamcli validate --pedantic: $out"
tag() { sed -n "s|.*<$1>\(.*\)</$1>.*|\1|p" "$filled"; }
[[ $(tag id) == "$id" ]] || problem "$metainfo: the id is \"$(tag id)\", not $id"
[[ $(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$filled") == "$id.desktop" ]] ||
    problem "$metainfo: the launchable is not $id.desktop"
[[ $(tag binary) == "$(key Exec | cut -d' ' -f1)" ]] ||
    problem "$metainfo: provides the binary \"$(tag binary)\", the desktop entry runs \"$(key Exec)\""
for element in summary p li caption; do
    english=$(grep -c "<$element>" "$filled")
    brazilian=$(grep -c "<$element xml:lang=\"pt-BR\">" "$filled")
    [[ $english == "$brazilian" ]] ||
        problem "$metainfo: $english <$element> in English but $brazilian in pt-BR"
done
# appstreamcli takes any rating; a misspelt one would leave the game rated as having no chat.
oars=" violence-cartoon violence-fantasy violence-realistic violence-bloodshed violence-sexual
    violence-desecration violence-slavery violence-worship drugs-alcohol drugs-narcotics drugs-tobacco
    sex-nudity sex-themes sex-homosexuality sex-prostitution sex-adultery sex-appearance
    language-profanity language-humor language-discrimination social-chat social-info social-audio
    social-location social-contacts money-purchasing money-advertising money-gambling "
while read -r attribute value; do
    [[ ${oars//$'\n'/ } == *" $attribute "* && $value =~ ^(none|mild|moderate|intense)$ ]] ||
        problem "$metainfo: \"$attribute\" = \"$value\" is not an OARS 1.1 rating"
done < <(sed -n 's|.*<content_attribute id="\([^"]*\)">\([^<]*\)<.*|\1 \2|p' "$filled")
[[ $(grep -c '<screenshot type="default">' "$filled") == 1 ]] || problem "$metainfo: not one default screenshot"
while read -r name width height; do
    picture=$root/docs/screens/$name
    if [[ ! -f $picture ]]; then
        problem "$metainfo: the screenshot $name is not in docs/screens"
        continue
    fi
    # A PNG's size: two big-endian 32-bit numbers from byte 16.
    read -r w h < <(od -An -tu1 -j16 -N8 "$picture" |
        awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')
    [[ "$w $h" == "$width $height" ]] || problem "$metainfo: $name is ${w}x$h, the entry says ${width}x$height"
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">https://quibo.com.br/screens/\(.*\)</image>.*|\3 \1 \2|p' "$filled")
[[ $(grep -c '<image' "$filled") -ge 2 ]] || problem "$metainfo: fewer than two screenshots"

# The manual pages, checked as lintian checks them.
for page in "$root/packaging/quibo.6" "$root/packaging/quibo-server.8"; do
    out=$(groff -man -ww -z "$page" 2>&1)
    [[ -z $out ]] || problem "groff: $out"
    out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
    [[ -z $out ]] || problem "man: $out"
done
if [[ -n $server ]]; then
    page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/packaging/quibo-server.8" 2> /dev/null)
    help=$("$server" --help) || problem "$server --help failed"
    for word in $(grep -oE -- '--[a-z][a-z-]*' <<< "$help" | sort -u) \
        $(grep -oE '^  [A-Z][A-Za-z]+ =' <<< "$help" | tr -d ' ='); do
        grep -qF -- "$word" <<< "$page" || problem "quibo-server.8 does not tell $word, which quibo-server --help lists"
    done
fi

((problems == 0)) || {
    echo "$problems problems"
    exit 1
}
