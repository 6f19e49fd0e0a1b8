#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for SECONDS (30 by default) from its seed corpus. Any finding fails the run
# and leaves the input that caused it, and libFuzzer's whole report, in build/fuzz/findings/.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build="$root/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  -DQUIBO_FUZZ=ON -DQUIBO_TESTS=OFF -DQUIBO_BENCH=OFF -DQUIBO_MEDIA=OFF > /dev/null
cmake --build "$build" --target fuzz_all -j2

targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_text fuzz_envelope fuzz_record fuzz_records_file fuzz_package fuzz_settings fuzz_bank fuzz_replies fuzz_frames fuzz_server fuzz_session fuzz_index fuzz_packlist fuzz_archive fuzz_statement)
fi
mkdir -p "$build/findings"
failed=0
for target in "${targets[@]}"; do
  # The seeds stay as they are; what the run learns goes to a corpus of its own.
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: ${seconds}s"
  if ! (cd "$build/findings" && "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
         -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "$root/tests/fuzz/corpus/$target" 2>&1 |
         tee "$target.log" | tail -n 12); then
    echo "== $target: FINDING (see $build/findings, the whole report in $target.log)"
    failed=1
  fi
done
exit $failed
