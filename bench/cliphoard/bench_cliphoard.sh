#!/bin/sh
# Times cliphoard against `cat` of the same clips into one file, for many small clips and
# for few large ones, and reports the ratio and the peak memory of both.
#
#   bench_cliphoard.sh [cliphoard] [scratch folder]
#
# cliphoard defaults to build/bin/cliphoard of this checkout; the scratch folder (about
# 4 GB are needed) defaults to a new one under /tmp and is removed at the end.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../../build/bin/cliphoard}")
scratch=${2:-$(mktemp -d /tmp/cliphoard-bench-XXXXXX)}
runs=3
export LC_ALL=C

cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT INT TERM

# make_clips folder count size: clips of size +-10 %, random content.
make_clips() {
    mkdir -p "$1"
    python3 - "$1" "$2" "$3" <<'PY'
import os, random, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1)
pool = os.urandom(size * 2)
for voice_id in range(1, count + 1):
    length = rng.randint(size * 9 // 10, size * 11 // 10)
    start = rng.randrange(len(pool) - length)
    with open(os.path.join(folder, "v%d.at3" % voice_id), "wb") as clip:
        clip.write(pool[start:start + length])
PY
}

# timed command...: prints "seconds peak-KiB" of one run.
timed() {
    /usr/bin/time -f "%e %M" -o "$scratch/time.txt" "$@" > /dev/null
    cat "$scratch/time.txt"
}

run_cat() {
    rm -f "$scratch/out/cat.out"
    (cd "$scratch/clips" && timed sh -c 'cat -- * > ../out/cat.out')
}

run_cliphoard() {
    rm -f "$scratch/out/at3.pak"
    (cd "$scratch/out" && timed "$program" "$scratch/clips")
}

# best of the runs: lowest time, highest peak memory
best() { sort -n | awk 'NR == 1 { t = $1 } $2 > m { m = $2 } END { print t, m }'; }

bench_case() {
    label=$1
    rm -rf "$scratch/clips" "$scratch/out"
    make_clips "$scratch/clips" "$2" "$3"
    mkdir -p "$scratch/out"
    total=$(du -sb "$scratch/clips" | cut -f1)
    run_cat > /dev/null  # warm the page cache for both
    cat_times=""
    pack_times=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        cat_times="$cat_times$(run_cat)\n"
        pack_times="$pack_times$(run_cliphoard)\n"
        i=$((i + 1))
    done
    set -- $(printf "$cat_times" | best) $(printf "$pack_times" | best)
    pack_size=$(stat -c %s "$scratch/out/at3.pak")
    awk -v label="$label" -v total="$total" -v pack="$pack_size" \
        -v ct="$1" -v cm="$2" -v pt="$3" -v pm="$4" 'BEGIN {
        printf "%s: %d MB of clips, pack %d bytes\n", label, total / 1e6, pack
        printf "  cat        %6.2f s  peak %6d KiB\n", ct, cm
        printf "  cliphoard  %6.2f s  peak %6d KiB\n", pt, pm
        printf "  ratio      %6.2f\n", (ct > 0 ? pt / ct : 0)
    }'
}

echo "cliphoard: $program (best of $runs runs each)"
bench_case "(a) 50000 clips of ~20 KiB" 50000 20480
bench_case "(b) 200 clips of ~5 MiB" 200 5242880
