#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures (it is never a
# test: nothing here passes or fails on a number).
#
#   bench/run.sh [RUNS]          RUNS of every measurement (default 3)
#
#   BENCH_SKIP_EXTRACT=1         only the whole-install benchmark
#   BENCH_SKIP_INSTALL=1         only the extraction benchmark
#   BENCH_WARMUP=0               no unmeasured first round of the whole install
#   BENCH_WINE_THEME=0           Wine's window theme switched off in the
#                                prefix (default 1, Wine's own default): shows
#                                what the themed progress bar costs
#
# What it makes, all beneath build/:
#   bench/payload/{app,work}     the generated payload (bench/make_payload.py)
#   bench-win/                   a cross build whose installer carries it,
#                                with the benchmark programs
#   bench/nsis/                  the peer: NSIS installers of the same files
#   bench/prefix/                the Wine prefix (64-bit, null graphics
#                                driver), made once and kept
#   bench/last/                  the raw samples and outputs of the last run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
jobs=${JOBS:-8}
bench=$root/build/bench
win=$root/build/bench-win
last=$bench/last

say() { printf '%s\n' "$*" >&2; }

# ------------------------------------------------------------ build

say "bench: generating the payload"
python3 "$root/bench/make_payload.py" "$bench/payload" >&2
say "bench: building the packer and the installer with the payload"
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/host" -j "$jobs" --target vpack >/dev/null
cmake -S "$root" -B "$win" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
  -DVPACK="$root/build/host/tools/packer/vpack" \
  -DVANTOREL_APP_DIR="$bench/payload/app" -DVANTOREL_WORK_DIR="$bench/payload/work" >/dev/null
cmake --build "$win" -j "$jobs" --target VantorelSetup vbench_extract vbench_floor vbench_driver >/dev/null
installer=$win/VantorelSetup.exe
driver=$win/bench/vbench_driver.exe
floor=$win/bench/vbench_floor.exe

say "bench: making the NSIS peer"
mkdir -p "$bench/nsis"
for compression in off zlib; do
  python3 "$root/bench/make_nsis_script.py" "$bench/payload/app" "$bench/payload/work" \
    "$bench/nsis/peer-$compression.nsi" "$bench/nsis/peer-$compression.exe" "$compression"
  makensis -V1 "$bench/nsis/peer-$compression.nsi" >&2
done

VANTOREL_KEEP_PREFIXES=1 "$root/scripts/make-prefix.sh" "$bench/prefix" win64 >&2

# ------------------------------------------------------------ the prefix

export WINEPREFIX=$bench/prefix WINEDEBUG=-all LANG=ru_RU.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY
drive_c=$WINEPREFIX/drive_c
theme=${BENCH_WINE_THEME:-1}
# Set every time, so that a run with the theme off does not leak into the next.
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive /d "$theme" /f \
  >/dev/null 2>&1
wineserver -w
rm -rf "$last"
mkdir -p "$last"

# One process holds the prefix's server, services and desktop for the whole
# run, so that no timed program pays for starting them.
wine "$driver" hold >"$last/hold.out" 2>&1 &
hold=$!
cleanup() {
  kill "$hold" 2>/dev/null || true
  wait "$hold" 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 300); do grep -q holding "$last/hold.out" 2>/dev/null && break; sleep 0.1; done

machine() {
  echo "Machine: $(nproc) CPUs, $(awk '{print $1, $2, $3}' /proc/loadavg) load average (1, 5, 15 min);" \
       "$(wine --version); prefix 64-bit, null graphics driver, window theme $([ "$theme" = 1 ] && echo on || echo off)"
}

# ------------------------------------------------------------ extraction

if [ "${BENCH_SKIP_EXTRACT:-}" != 1 ]; then
  say "bench: extraction benchmark ($runs runs of each way; a page run takes a minute or more under Wine)"
  {
    machine
    wine "$win/bench/vbench_extract.exe" 'C:\ExtractBench' "$runs"
    machine
  } | tee "$last/extraction.txt"
  echo
fi

# ------------------------------------------------------------ whole install

clean_all() {
  rm -rf "$drive_c/Program Files (x86)/Orvelstane" "$drive_c/ProgramData/Orvelstane" \
         "$drive_c/NsisBench" "$drive_c/FloorBench"
  wine "$driver" clean
  # Nothing of one run may still be on its way to the disk in the next.
  sync
}

# Runs "$@" as one timed process: wall time in ms and max RSS in KB.
timed() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$last/rss" "$@"
  end=$(date +%s%N)
  wall_ms=$(( (end - start) / 1000000 ))
  rss_kb=$(tail -n 1 "$last/rss")
}

run_program() {
  local name=$1
  extra=""
  case $name in
    ours)
      wine "$driver" drive >"$last/driver.out" 2>&1 &
      local drv=$!
      for _ in $(seq 300); do grep -q waiting "$last/driver.out" 2>/dev/null && break; sleep 0.05; done
      timed wine "$installer"
      if ! wait "$drv"; then
        say "bench: the driver failed: $(cat "$last/driver.out")"
        exit 1
      fi
      extra=$(grep '^phases' "$last/driver.out" | cut -d' ' -f2-)
      ;;
    nsis-off-gui)     timed wine "$bench/nsis/peer-off.exe" '/D=C:\NsisBench\Vantorel' ;;
    nsis-off-silent)  timed wine "$bench/nsis/peer-off.exe" /S '/D=C:\NsisBench\Vantorel' ;;
    nsis-zlib-gui)    timed wine "$bench/nsis/peer-zlib.exe" '/D=C:\NsisBench\Vantorel' ;;
    nsis-zlib-silent) timed wine "$bench/nsis/peer-zlib.exe" /S '/D=C:\NsisBench\Vantorel' ;;
    floor)            timed wine "$floor" 'C:\FloorBench\Vantorel' 'C:\FloorBench\Work' ;;
  esac
}

# Every program must have written all 28 payload files, or its time means nothing.
check_written() {
  local name=$1 folder work
  case $name in
    ours) folder="$drive_c/Program Files (x86)/Orvelstane/Vantorel" work="$drive_c/ProgramData/Orvelstane/Vantorel" ;;
    nsis-*) folder="$drive_c/NsisBench/Vantorel" work="$drive_c/NsisBench/Work" ;;
    floor) folder="$drive_c/FloorBench/Vantorel" work="$drive_c/FloorBench/Work" ;;
  esac
  if ! diff -rq "$bench/payload/app" "$folder" --exclude=workpath >/dev/null ||
     ! diff -rq "$bench/payload/work" "$work" >/dev/null; then
    say "bench: $name did not write the payload exactly"
    exit 1
  fi
}

if [ "${BENCH_SKIP_INSTALL:-}" != 1 ]; then
  programs=(ours nsis-off-gui nsis-off-silent nsis-zlib-gui nsis-zlib-silent floor)
  {
    printf 'ours\t%s\n' "$(stat -c %s "$installer")"
    printf 'nsis-off-gui\t%s\nnsis-off-silent\t%s\n' "$(stat -c %s "$bench/nsis/peer-off.exe")" \
      "$(stat -c %s "$bench/nsis/peer-off.exe")"
    printf 'nsis-zlib-gui\t%s\nnsis-zlib-silent\t%s\n' "$(stat -c %s "$bench/nsis/peer-zlib.exe")" \
      "$(stat -c %s "$bench/nsis/peer-zlib.exe")"
    printf 'floor\t%s\n' "$(stat -c %s "$floor")"
  } >"$last/sizes.tsv"
  : >"$last/samples.tsv"
  first=1
  [ "${BENCH_WARMUP:-1}" = 0 ] && first=2
  say "bench: whole install ($runs runs of each program; ours takes a minute or more a run)"
  for round in $(seq "$first" $((runs + 1))); do
    for k in "${!programs[@]}"; do
      name=${programs[$(( (round + k) % ${#programs[@]} ))]}
      clean_all
      run_program "$name"
      check_written "$name"
      if [ "$round" = 1 ]; then
        say "bench: unmeasured round, $name: $wall_ms ms"
      else
        say "bench: run $((round - 1)) of $runs, $name: $wall_ms ms, $rss_kb KB"
        printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$((round - 1))" "$wall_ms" "$rss_kb" "$extra" >>"$last/samples.tsv"
      fi
    done
  done
  clean_all
  {
    machine
    extraction=()
    [ -f "$last/extraction.txt" ] && extraction=("$last/extraction.txt")
    python3 "$root/bench/report.py" "$last/samples.tsv" "$last/sizes.tsv" "${extraction[@]}"
  } | tee "$last/install.txt"
fi
