#!/usr/bin/env bash
# Runs every fuzz target for a fixed time on a copy of its seed corpus.
#
#   fuzz/run.sh [seconds-per-target] [target...]
#
# Builds the targets first (build-fuzz/, clang++). New inputs found go to a scratch corpus
# under $FUZZ_WORK (default: a fresh directory in /tmp, removed afterwards unless a target
# failed); a crashing input is saved there and named in the report. Any further arguments after
# "--" go to every libFuzzer run (e.g. -- -only_ascii=1).
#
# A crashing input, once mended, is kept as fuzz/corpus/<target>/regress-<what>: the ordinary
# test suite replays every file there (tests fuzz_replay.<target>), plain and sanitized.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
shift || true
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
extra=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(args group lines material model polygon)

build=${FUZZ_BUILD:-build-fuzz}
CXX=${FUZZ_CXX:-clang++} cmake -S . -B "$build" -G Ninja -DZUMCAT_FUZZ=ON -DZUMCAT_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

work=${FUZZ_WORK:-$(mktemp -d /tmp/zumfuzz-run-XXXXXX)}
mkdir -p "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
for target in "${targets[@]}"; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="$PWD/fuzz/$target.dict")
  echo "== fuzz_$target: ${seconds}s"
  # -close_fd_mask=3: the model's messages would drown the fuzzer's; crash reports still show.
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -max_len=65536 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$work/$target-" \
      "${dict[@]}" "${extra[@]}" "$corpus" "$PWD/fuzz/corpus/$target" >"$work/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$work/$target.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$work/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}; inputs and logs in $work" >&2
  exit 1
fi
[ -n "${FUZZ_WORK:-}" ] || rm -rf "$work"
echo "all fuzz targets ran clean"
