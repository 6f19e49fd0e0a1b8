#!/usr/bin/env bash
# The client and the game server build and read every message through the catalogue
# (protocol/catalogue.*): no message code is written as a number under client/ or server/.
# Prints each offending line; fails when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# A number where a code goes: sent, compared with what arrived, switched on, or the ping's.
pattern='(Send|SetAutoReply)\(\s*[0-9]|(LastCode|\.code|\bcode)\s*(==|!=|<=|>=|<|>)\s*[0-9]|[0-9]\s*[!=]=\s*(Tcp->)?LastCode|\bcase\s+[0-9]+\s*:'
hits=$(grep -rnE "$pattern" client server --include='*.h' --include='*.cpp' || true)
if [[ -n $hits ]]; then
    echo "message codes written by hand under client/ or server/ (use CodeOf and the catalogue):"
    echo "$hits"
    exit 1
fi
