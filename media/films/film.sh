#!/usr/bin/env bash
# shellcheck disable=SC2034 # the fonts and colours are for the film scripts it sources
# Makes one film of the program folder from its script (<name>.film beside this file):
#   film.sh <name> <images folder> <output .avi> <work folder>
# A film script sets DURATION, writes its sound track with the note helpers below and
# describes its picture as ffmpeg inputs (INPUTS) and one filter graph (GRAPH) ending in [v].
# The picture stream is MPEG-4 Part 2 tagged "mgxv", the handler the client registers for
# its films; the sound is plain 16-bit PCM, which every AVI player reads.
set -euo pipefail

name=$1
images=$2
output=$3
work=$4

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RATE=44100
FPS=25
W=640
H=480

# The studio's type: Liberation stands in for Arial and Times, DejaVu draws the symbols.
SANS_BOLD=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
SERIF_BOLD=/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf
SYMBOLS=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
for font in "$SANS_BOLD" "$SERIF_BOLD" "$SYMBOLS"; do
  [[ -f $font ]] || { echo "film $name: font missing: $font" >&2; exit 1; }
done

# The colours of the studio at night, for the film scripts.
GOLD=0xFFD24A
DEEP_GOLD=0xC8961E
NAVY=0x0A1030
STUDIO_BLUE=0x3E38A7
PALE_BLUE=0x9FB4FF

rm -rf "$work"
mkdir -p "$work"

picture() { # the generated picture, which must exist
  local file=$images/$1
  [[ -f $file ]] || { echo "film $name: picture missing: $file" >&2; exit 1; }
  printf '%s' "$file"
}

text() { # a text file for drawtext, so accents and punctuation need no escaping
  local file=$work/text-$1.txt
  printf '%s' "$2" >"$file"
  printf '%s' "$file"
}

# --- sound -----------------------------------------------------------------------------
# Every helper writes a mono WAV at RATE; mix places them in time and the sound track is
# finished by master.

sox_quiet() { sox -V1 "$@"; }

hz() { # note name (A4, C#5, Bb3) to frequency
  awk -v n="$1" 'BEGIN {
    split("C C# D D# E F F# G G# A A# B", names, " ")
    letter = substr(n, 1, 1); rest = substr(n, 2); acc = ""
    if (substr(rest, 1, 1) == "#" || substr(rest, 1, 1) == "b") { acc = substr(rest, 1, 1); rest = substr(rest, 2) }
    for (i = 1; i <= 12; i++) if (names[i] == letter) semi = i - 1
    if (acc == "#") semi++
    if (acc == "b") semi--
    printf "%.3f", 440 * 2 ^ ((semi - 9) / 12 + rest - 4)
  }'
}

# tone <out> <seconds> <timbre> <note...>: a chord of one timbre with its own envelope.
#   bell: struck, long ring; brass: swelling sawtooth; pad: soft, slow; pluck: short, bright;
#   square: a soft digital beep.
tone() {
  local out=$1 length=$2 timbre=$3
  shift 3
  local oscillators=() note wave
  case $timbre in
    bell | pluck) wave=sine ;;
    brass) wave=sawtooth ;;
    pad) wave=triangle ;;
    square) wave=square ;;
    *) echo "film $name: unknown timbre $timbre" >&2; exit 1 ;;
  esac
  for note in "$@"; do
    local f
    f=$(hz "$note")
    oscillators+=("$wave" "$f")
    # Bells and plucks get an inharmonic partial for their metallic edge.
    if [[ $timbre == bell || $timbre == pluck ]]; then oscillators+=(sine "$(awk -v f="$f" 'BEGIN { printf "%.3f", f * 2.76 }')"); fi
  done
  local channels=$((${#oscillators[@]} / 2))
  local shape
  case $timbre in
    bell) shape=(fade q 0.005 "$length" "$(awk -v l="$length" 'BEGIN { print l * 0.9 }')") ;;
    pluck) shape=(fade q 0.003 "$length" "$(awk -v l="$length" 'BEGIN { print l * 0.95 }')") ;;
    brass) shape=(lowpass 1800 overdrive 4 fade t 0.06 "$length" 0.25) ;;
    pad) shape=(lowpass 1200 fade h 0.4 "$length" 0.6) ;;
    square) shape=(lowpass 3000 fade q 0.005 "$length" 0.05) ;;
  esac
  # One synth channel per oscillator, mixed down to mono.
  sox_quiet -r "$RATE" -c "$channels" -n -c 1 "$out" synth "$length" "${oscillators[@]}" remix - "${shape[@]}"
}

# glide <out> <seconds> <wave> <from Hz> <to Hz> [effects...]: one sweeping oscillator.
glide() {
  local out=$1 length=$2 wave=$3 from=$4 to=$5
  shift 5
  sox_quiet -n -r "$RATE" -c 1 "$out" synth "$length" "$wave" "$from-$to" "$@"
}

# noise <out> <seconds> <colour> [effects...]: white, pink or brown noise, shaped by effects.
noise() {
  local out=$1 length=$2 colour=$3
  shift 3
  sox_quiet -n -r "$RATE" -c 1 "$out" synth "$length" "${colour}noise" "$@"
}

# drum <out>: a low kick, a sine dropping in pitch with a short thump of noise.
drum() {
  local out=$1
  glide "$work/drum-body.wav" 0.35 sine 150 45 fade q 0.002 0.35 0.3
  noise "$work/drum-click.wav" 0.05 brown fade q 0.001 0.05 0.045
  sox_quiet -m "$work/drum-body.wav" "$work/drum-click.wav" "$out"
}

# mix <out> <seconds> <at:file[:gain]>...: places each sound at its start time. Gains (0.5
# when left out) keep the sum below full scale; master sets the final level.
mix() {
  local out=$1 length=$2
  shift 2
  local inputs=() item at file gain
  for item in "$@"; do
    IFS=: read -r at file gain <<<"$item"
    inputs+=(-v "${gain:-0.5}" "|sox -V1 $file -p pad $at")
  done
  # The silent bed sets the length, so every track ends exactly on time.
  sox_quiet -n -r "$RATE" -c 1 "$work/bed.wav" trim 0 "$length"
  # Warnings stay on here: a clipped mix is the one thing worth hearing about.
  sox -V2 -m "$work/bed.wav" "${inputs[@]}" "$out" trim 0 "$length"
}

# master <in> <out> <seconds>: stereo room, level a little below full scale, soft ending.
master() {
  local in=$1 out=$2 length=$3
  sox_quiet "$in" -r "$RATE" -c 2 -b 16 "$out" reverb 40 50 70 gain -n -1.5 \
    pad 0 1 trim 0 "$length" fade t 0 "$length" 0.5
}

# --- picture ---------------------------------------------------------------------------

# One frame of light drawn by a per-pixel expression: NAME, WIDTH (full height), geq colours.
glow_png() {
  local out=$work/$1.png
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "color=c=white:s=${2}x${H}:d=1" \
    -vf "format=rgba,geq=$3" -frames:v 1 "$out"
  printf '%s' "$out"
}

# A soft diagonal band of light, swept over a picture with overlay.
light_band() {
  glow_png band 360 "r=255:g=248:b=225:a='150*exp(-pow((X-180+0.35*(Y-240))/38\,2))'"
}

# A stage light's beam from the rig above: narrow at the top, opening and fading downwards.
beam() {
  glow_png beam 400 "r=255:g=244:b=210:a='120*exp(-pow((X-200)/(8+0.2*Y)\,2))*(1-0.55*Y/$H)'"
}

# drawtext options shared by the titles: centred, dark outline and shadow for legibility.
title() { # title <font> <text file> <size expr> <colour> <y expr> [alpha expr]
  printf "drawtext=fontfile=%s:textfile=%s:fontsize='%s':fontcolor=%s:x=(w-tw)/2:y=%s:borderw=3:bordercolor=%s:shadowx=3:shadowy=3:shadowcolor=black@0.6:alpha='%s'" \
    "$1" "$2" "$3" "$4" "$5" "$NAVY" "${6:-1}"
}

INPUTS=()
GRAPH=
DURATION=
# shellcheck source=/dev/null
source "$here/$name.film"
[[ -n $DURATION && -n $GRAPH && ${#INPUTS[@]} -gt 0 ]] || { echo "film $name: incomplete script" >&2; exit 1; }

soundtrack "$work/mix.wav"
master "$work/mix.wav" "$work/sound.wav" "$DURATION"

mkdir -p "$(dirname "$output")"
partial=$work/film.avi
sound_input=0 # the sound track comes after the script's inputs
for option in "${INPUTS[@]}"; do
  if [[ $option == -i ]]; then sound_input=$((sound_input + 1)); fi
done
ffmpeg -nostdin -hide_banner -loglevel error -y "${INPUTS[@]}" -i "$work/sound.wav" \
  -filter_complex "$GRAPH" -map '[v]' -map "$sound_input:a" \
  -r "$FPS" -s "${W}x${H}" -pix_fmt yuv420p -c:v mpeg4 -q:v 3 -g "$FPS" -vtag mgxv -strict unofficial \
  -c:a pcm_s16le -t "$DURATION" "$partial"
mv -f "$partial" "$output"
