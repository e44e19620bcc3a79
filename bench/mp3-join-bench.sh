#!/usr/bin/env bash
# Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#
# Times a join of 300 ten-second MP3s (44.1 kHz stereo, half CBR 128 kbit/s with an Info frame,
# half without one) into one WAV: engine-driver against ffmpeg's concat demuxer, in the same run,
# as CPU seconds (user + system) of each whole process. Prints both and their ratio.
# BASE_DRIVER=PATH also times another build's engine-driver (the one before a change) in the same run.
# Usage: bench/mp3-join-bench.sh [BUILD_DIR]   (default: build); RUNS=n repeats (best kept);
#        FILES=n joins n files.
# Needs: sox, lame, ffmpeg.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
driver=${DRIVER:-$build/bin/engine-driver}
runs=${RUNS:-3}
files=${FILES:-300}
[[ -x $driver ]] || { echo "engine-driver not found at $driver (build it, or set DRIVER)" >&2; exit 2; }
for tool in sox lame ffmpeg; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mp3-join-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

# Ten distinct files, each copied to fill the list (copies, not links: each is read as a file).
for i in $(seq 0 9); do
  sox -n -r 44100 -c 2 -b 16 "$work/t$i.wav" synth 10 sine $((300 + 40 * i)) vol 0.3
  if ((i % 2)); then lame --quiet -t -b 128 "$work/t$i.wav" "$work/m$i.mp3"
  else lame --quiet -b 128 "$work/t$i.wav" "$work/m$i.mp3"; fi
done
list=()
: >"$work/concat.txt"
for n in $(seq 1 "$files"); do
  f=$(printf '%s/in/%04d.mp3' "$work" "$n")
  cp "$work/m$((n % 10)).mp3" "$f"
  list+=("$f")
  echo "file '$f'" >>"$work/concat.txt"
done

# cpu NAME COMMAND...: the least user + system seconds of $runs runs.
cpu() {
  local name=$1; shift
  local best="" t
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$work/time" -f '%U %S' "$@" >/dev/null 2>&1 || { echo "$name failed: $*" >&2; exit 1; }
    t=$(awk '{ printf "%.3f", $1 + $2 }' "$work/time")
    if [[ -z $best ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%-12s %s s CPU\n' "$name" "$best" >&2
  echo "$best"
}

ours=$(cpu engine-driver "$driver" join "$work/out-ours.wav" wav:44100:2:16 "${list[@]}")
theirs=$(cpu ffmpeg ffmpeg -nostdin -v error -f concat -safe 0 -i "$work/concat.txt" -c:a pcm_s16le -y "$work/out-ffmpeg.wav")
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "engine-driver / ffmpeg: %.2f\n", a / b }'
if [[ -n ${BASE_DRIVER:-} ]]; then
  base=$(cpu base "$BASE_DRIVER" join "$work/out-base.wav" wav:44100:2:16 "${list[@]}")
  awk -v a="$base" -v b="$theirs" 'BEGIN { printf "base engine-driver / ffmpeg: %.2f\n", a / b }'
fi
