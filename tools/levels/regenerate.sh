#!/usr/bin/env bash
# Regenerates assets/levels/klondlike_1.txt and klondlike_3.txt: uniformly random deals (fixed
# seeds, so the run is repeatable), each kept only when the solver proves it winnable, with its
# solution and difficulty rate. The solution is shortened with generous budgets: the polish gets
# time to finish (so it does not depend on the machine), the beam search by line length 0.6 s of
# processor time (its widest round, and so a line a move or two longer or shorter, can depend on
# the machine). Deals the solver cannot decide within the budget are left out.
#   tools/levels/regenerate.sh            (THREADS=n and BUILD_DIR=dir may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-levels}
threads=${THREADS:-$(nproc)}
solve=${SOLVE:-}
if [ -z "$solve" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target klondike-solve
  solve="$build/tools/solver/klondike-solve"
fi

generate() {  # draw, deals, seed, first code
  local out="$root/assets/levels/klondlike_$1.txt"
  "$solve" --draw "$1" --random "$2" --seed "$3" --first-code "$4" --max-seconds 4 --polish-seconds 0.5 --line-seconds 0.6 --threads "$threads" \
    --format level --quiet > "$out.new"
  local n
  n=$(grep -c '^{' "$out.new" || true)
  if [ "$n" -lt 2000 ]; then
    echo "regenerate: only $n solved deals for draw $1; keeping the old file" >&2
    rm -f "$out.new"
    return 1
  fi
  mv "$out.new" "$out"
  echo "regenerate: $n deals for draw $1 in $out"
}

generate 1 2400 20261 100001
generate 3 2700 20263 300001
