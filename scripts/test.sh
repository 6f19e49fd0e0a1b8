#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then the unit tests and the game server's
# own tests again under AddressSanitizer and UndefinedBehaviorSanitizer; the Debian packages are
# installed and tried on this machine in between.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" tests

cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/test" -j2
ctest --test-dir "$root/build/test" -j2 --output-on-failure

# The Debian packages, built from that build, installed, played, upgraded and purged.
bash "$root/tests/packaging/check.sh" "$root/build/test"

# The database client library keeps some allocations until the process ends.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIBO_BENCH=OFF -DQUIBO_MEDIA=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
# Only what that run tests is built: the unit and database tests, the game server and its
# own tests, which run it as a process of its own.
server_tests='^test_(server|server_abuse|server_operator|server_offer|server_cluster|match)$'
mapfile -t tests < <({
  ctest --test-dir "$root/build/asan" -L 'unit|db' -N
  ctest --test-dir "$root/build/asan" -R "$server_tests" -N
} | sed -n 's/^ *Test *#[0-9]*: //p')
targets=(quibo-server)
for t in "${tests[@]}"; do
  ninja -C "$root/build/asan" -t query "$t" > /dev/null 2>&1 && targets+=("$t")
done
cmake --build "$root/build/asan" -j2 --target "${targets[@]}"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build/asan" -L 'unit|db' -j2 --output-on-failure
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build/asan" -R "$server_tests" -j2 --output-on-failure

# Every reader of outside input under libFuzzer, the readers of files for 30 s each and
# those of the network (frames, the server's request handling, what a mirror serves) for
# 60 s; a finding fails the run.
bash "$root/scripts/fuzz.sh" 30 fuzz_text fuzz_envelope fuzz_record fuzz_records_file fuzz_package \
  fuzz_settings fuzz_bank fuzz_replies
bash "$root/scripts/fuzz.sh" 60 fuzz_frames fuzz_server fuzz_session fuzz_index fuzz_packlist fuzz_archive \
  fuzz_statement
