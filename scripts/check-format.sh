#!/usr/bin/env bash
# Every C++ source of the project is laid out as .clang-format says; prints the files that
# are not (`clang-format -i FILE` puts one right) and fails when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
bad=()
for f in "${files[@]}"; do
    [[ -f $f ]] || continue
    clang-format --dry-run --Werror "$f" > /dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
    echo "not formatted (clang-format -i):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "formatting: ${#files[@]} files as .clang-format says"
