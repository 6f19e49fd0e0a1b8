#!/bin/bash
# Builds the effects set: renders the stings, speaks every cue of cues.txt in the host's voice,
# gives the voice its studio sound, mixes it with its sting and writes OUT_DIR/<name>.wav.
# Every file is 44100 Hz, mono, 16-bit PCM, peak at -1 dBFS, without silence at either end.
#
#   make_sounds.sh SOURCE_DIR SFXSYNTH OUT_DIR
set -euo pipefail

src=$1
synth=$2
out=$3

voice=pt-br+m3      # espeak-ng's Brazilian Portuguese with the m3 variant's firmer stresses
rate=172            # words per minute: a host is quick but every syllable must come through
pitch=56
range=150           # % of the voice's normal melody: lively rather than flat

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/stings"
rm -f "$out"/*.wav # a renamed cue must not leave its old file behind

# Repeatable mode seeds the dither, so the same sources always give the same bytes.
sx() { sox -R -V1 "$@"; }
float=(-e floating-point -b 32)

"$synth" "$src/stings.txt" "$work/stings"

# The stings play in a hall: more room than the voice, which stays close to the microphone. They are
# matched to the voice by loudness (RMS), not by peak: a buzzer and a cymbal crash of one peak level
# are worlds apart in loudness.
for f in "$work"/stings/*.wav; do
    sx "$f" "${float[@]}" "$work/hall.wav" gain -6 reverb 40 50 80 100 12 -5
    rms=$(sox "$work/hall.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
    sx "$work/hall.wav" "${f%.wav}.hall.wav" gain "$(awk -v r="$rms" 'BEGIN { printf "%.2f", -30 - 20 * log(r) / log(10) }')"
done

trim() { echo "$1" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//'; }

speak() { # words rate pitch range -> $work/voice.wav
    local ssml="<speak><prosody range=\"$4%\">$1</prosody></speak>"
    espeak-ng -v "$voice" -s "$2" -p "$3" -m -w "$work/raw.wav" "$ssml"
    # Close-miked studio voice: rumble off, a little less boom, more presence, evened out by a gentle
    # compressor, the synthesiser's hissing esses tamed, a short bright room, silence cut at both ends.
    # sox clips inside its effects chain, so everything stays well below full scale until the last step.
    sx "$work/raw.wav" "${float[@]}" "$work/voice.wav" \
        gain -8 rate -v 44100 highpass 90 equalizer 250 1q -2 equalizer 3000 1.2q 3 equalizer 6500 1.5q -4 \
        compand 0.005,0.12 6:-60,-60,-30,-17,0,-5 -3 -60 0.005 \
        gain -n -10 silence 1 0.005 -54d reverse silence 1 0.005 -59d reverse \
        reverb 15 60 35 100 6 -10 gain -n -10
}

duck() { # sting split-seconds gain-before-dB gain-after-dB out: two levels, 0.1 s linear crossfade
    local in=$1 at=$2 g1=$3 g2=$4 dest=$5 len
    len=$(soxi -D "$in")
    if awk -v a="$at" 'BEGIN { exit !(a <= 0.05) }'; then
        sx "$in" "$dest" gain "$g2"
        return
    fi
    if awk -v a="$at" -v l="$len" 'BEGIN { exit !(a >= l - 0.05) }'; then
        sx "$in" "$dest" gain "$g1"
        return
    fi
    local head_end tail_start
    head_end=$(awk -v a="$at" 'BEGIN { printf "%.3f", a + 0.05 }')
    tail_start=$(awk -v a="$at" 'BEGIN { printf "%.3f", a - 0.05 }')
    sx "$in" "$work/head.wav" trim 0 "$head_end" fade t 0 -0 0.1 gain "$g1"
    sx "$in" "$work/tail.wav" trim "$tail_start" fade t 0.1 gain "$g2" pad "$tail_start" 0
    sx -m -v 1 "$work/head.wav" -v 1 "$work/tail.wav" "$dest"
}

declare -A made=()
while IFS= read -r line || [[ -n $line ]]; do
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    IFS='|' read -r name sting layout prosody words <<<"$line"
    name=$(trim "$name") sting=$(trim "$sting") layout=$(trim "$layout")
    prosody=$(trim "$prosody") words=$(trim "$words")

    s=$rate p=$pitch r=$range
    if [[ $prosody != - ]]; then
        IFS=',' read -ra opts <<<"$prosody"
        for o in "${opts[@]}"; do
            case $o in
            s=*) s=${o#s=} ;;
            p=*) p=${o#p=} ;;
            r=*) r=${o#r=} ;;
            *) echo "cues.txt: $name: unknown voice option $o" >&2; exit 1 ;;
            esac
        done
    fi

    mode=${layout%%:*}
    if [[ $mode != only ]]; then
        [[ -n $words ]] || { echo "cues.txt: $name: no words" >&2; exit 1; }
        speak "$words" "$s" "$p" "$r"
    fi
    if [[ $sting != - ]]; then
        [[ -f $work/stings/$sting.hall.wav ]] || { echo "cues.txt: $name: no sting $sting" >&2; exit 1; }
        IFS=':' read -r _ offset level tail <<<"$layout"
    fi

    case $mode in
    -) cp "$work/voice.wav" "$work/mix.wav" ;;
    only) cp "$work/stings/$sting.hall.wav" "$work/mix.wav" ;;
    before)
        # The sting plays out loud, then steps back under the words.
        duck "$work/stings/$sting.hall.wav" "$offset" 0 "$level" "$work/sting.wav"
        sx "$work/voice.wav" "$work/late.wav" pad "$offset" 0
        sx -m -v 1 "$work/sting.wav" -v 1 "$work/late.wav" "${float[@]}" "$work/mix.wav"
        words_end=$(soxi -D "$work/late.wav")
        ;;
    after)
        # The sting comes in under the last word and swells once the words are over.
        words_end=$(soxi -D "$work/voice.wav")
        start=$(awk -v d="$words_end" -v o="$offset" 'BEGIN { s = d + o; printf "%.3f", s < 0 ? 0 : s }')
        overlap=$(awk -v d="$words_end" -v s="$start" 'BEGIN { printf "%.3f", d - s }')
        duck "$work/stings/$sting.hall.wav" "$overlap" "$level" 0 "$work/sting.wav"
        sx "$work/sting.wav" "$work/late.wav" pad "$start" 0
        sx -m -v 1 "$work/voice.wav" -v 1 "$work/late.wav" "${float[@]}" "$work/mix.wav"
        ;;
    *) echo "cues.txt: $name: unknown layout $layout" >&2; exit 1 ;;
    esac

    # A sting may ring on only so long after the last word; most of these cues are waited for.
    if [[ $mode == before || $mode == after ]]; then
        end=$(awk -v w="$words_end" -v t="${tail:-0.45}" 'BEGIN { printf "%.3f", w + t }')
        if awk -v e="$end" -v d="$(soxi -D "$work/mix.wav")" 'BEGIN { exit !(d > e) }'; then
            sx "$work/mix.wav" "$work/cut.wav" trim 0 "$end" fade q 0.001 -0 0.35
            mv "$work/cut.wav" "$work/mix.wav"
        fi
    fi

    # Lead-in cut at -55 dB, the tail where it falls under -48 dB and faded: waited cues end when they
    # sound done.
    sx "$work/mix.wav" "$work/trim.wav" gain -n -1 silence 1 0.002 -55d reverse silence 1 0.002 -48d reverse
    sx "$work/trim.wav" -e signed-integer -b 16 -r 44100 -c 1 "$out/$name.wav" fade 0.004 -0 0.08 gain -n -1
    made[$name]=1
done <"$src/cues.txt"

# The manifest is what the programs are promised: it and the cues must name the same files.
status=0
declare -A listed=()
while read -r path kind _; do
    [[ -z $path || $path == \#* ]] && continue
    name=${path#sfx/}
    name=${name%.wav}
    listed[$name]=1
    [[ -n ${made[$name]:-} ]] || { echo "manifest.txt: $path is not made by cues.txt" >&2; status=1; }
done <"$src/manifest.txt"
for name in "${!made[@]}"; do
    [[ -n ${listed[$name]:-} ]] || { echo "manifest.txt: sfx/$name.wav is missing" >&2; status=1; }
done
exit $status
