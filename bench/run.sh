#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures (it is never a
# test: nothing here passes or fails on a number).
#
#   bench/run.sh [RUNS]          RUNS of every measurement (default 3)
#
#   BENCH_PAYLOADS="bench small large"
#                                the payloads of the whole-install benchmark
#                                (default all three; "large" only where the
#                                disk has room for it)
#   BENCH_SKIP_EXTRACT=1         only the whole-install benchmark
#   BENCH_SKIP_INSTALL=1         only the extraction benchmark
#   BENCH_WARMUP=0               no unmeasured first round of the whole install
#   BENCH_WINE_THEME=0           Wine's window theme switched off in the
#                                prefix (default 1, Wine's own default, what
#                                users see)
#   BENCH_BEFORE=DIR             a source tree of the installer as it was
#                                (say, `git archive` of an earlier commit):
#                                its installers are built with the same
#                                payloads and installed in the same rotation
#                                as "before", and its extraction benchmark
#                                runs beside ours, so that one run shows a
#                                change before and after under the same load
#
# The payloads (bench/make_payload.py): "bench" laid out like the shipped
# application (27 files, 35.9 MB), "small" the record's limit of 1000 files
# of 2-24 KB, "large" one file of 512 MiB. Each is installed, in the same
# prefix and in rotating order, by our installer through its pages (and the
# earlier one of BENCH_BEFORE), by NSIS installers of the same files (store
# silent, zlib with its progress page) and by the floor (one WriteFile per
# file, as a program). The extraction benchmark runs with the bench and the
# small payload.
#
# What it makes, all beneath build/:
#   bench/payload{,-small,-large}/{app,work}   the generated payloads
#   bench-win{,-small,-large}/   cross builds whose installer carries each
#                                payload (with the count of the messages sent
#                                to the progress page, which only these
#                                builds have), with the benchmark programs
#   bench-before-host/, bench-before-win{,-small,-large}/
#                                the same of BENCH_BEFORE's tree
#   bench/nsis/                  the peer: NSIS installers of the same files
#   bench/prefix/                the Wine prefix (64-bit, null graphics
#                                driver), made once and kept
#   bench/last/                  the raw samples and outputs of the last run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
jobs=${JOBS:-8}
bench=$root/build/bench
last=$bench/last
read -r -a payloads <<<"${BENCH_PAYLOADS:-bench small large}"

say() { printf '%s\n' "$*" >&2; }

# ------------------------------------------------------------ build

say "bench: building the packer"
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/host" -j "$jobs" --target vpack >/dev/null

# The large payload takes about 4 GB while it is installed and packed.
if [[ " ${payloads[*]} " == *" large "* ]] && [ "$(df -Pk "$root/build" | awk 'NR == 2 {print $4}')" -lt 8000000 ]; then
  say "bench: less than 8 GB free beneath build/: the large payload is left out"
  payloads=("${payloads[@]/large}")
fi

before=${BENCH_BEFORE:+$(cd "$BENCH_BEFORE" && pwd)}
if [ -n "$before" ]; then
  say "bench: building the packer of $before"
  cmake -S "$before" -B "$root/build/bench-before-host" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build/bench-before-host" -j "$jobs" --target vpack >/dev/null
fi

# configure_installer SOURCE BUILD PACKER KIND
configure_installer() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$1/cmake/i686-w64-mingw32.cmake" \
    -DVPACK="$3" -DVANTOREL_COUNT_PAGE_MESSAGES=ON \
    -DVANTOREL_APP_DIR="${payload_dir[$4]}/app" -DVANTOREL_WORK_DIR="${payload_dir[$4]}/work" >/dev/null
}

declare -A payload_dir build_dir before_dir
for kind in "${payloads[@]}"; do
  [ -n "$kind" ] || continue
  suffix=$([ "$kind" = bench ] && echo "" || echo "-$kind")
  payload_dir[$kind]=$bench/payload$suffix
  build_dir[$kind]=$root/build/bench-win$suffix
  say "bench: generating the $kind payload"
  python3 "$root/bench/make_payload.py" "${payload_dir[$kind]}" "$kind" >&2
  say "bench: building the installer with the $kind payload"
  configure_installer "$root" "${build_dir[$kind]}" "$root/build/host/tools/packer/vpack" "$kind"
  targets=(VantorelSetup vbench_floor)
  [ "$kind" != large ] && targets+=(vbench_extract)
  [ "$kind" = bench ] && targets+=(vbench_driver vbench_check)
  cmake --build "${build_dir[$kind]}" -j "$jobs" --target "${targets[@]}" >/dev/null
  if [ -n "$before" ]; then
    before_dir[$kind]=$root/build/bench-before-win$suffix
    say "bench: building the earlier installer with the $kind payload"
    configure_installer "$before" "${before_dir[$kind]}" "$root/build/bench-before-host/tools/packer/vpack" "$kind"
    targets=(VantorelSetup)
    [ "$kind" != large ] && targets+=(vbench_extract)
    cmake --build "${before_dir[$kind]}" -j "$jobs" --target "${targets[@]}" >/dev/null
  fi
  say "bench: making the NSIS peers of the $kind payload"
  mkdir -p "$bench/nsis"
  for compression in off zlib; do
    python3 "$root/bench/make_nsis_script.py" "${payload_dir[$kind]}/app" "${payload_dir[$kind]}/work" \
      "$bench/nsis/$kind-$compression.nsi" "$bench/nsis/$kind-$compression.exe" "$compression"
    makensis -V1 "$bench/nsis/$kind-$compression.nsi" >&2
  done
done
if [ -z "${build_dir[bench]:-}" ]; then
  # The driver and the extraction benchmark come from the bench payload's build.
  say "bench: the bench payload is needed (BENCH_PAYLOADS must name it)"
  exit 2
fi
win=${build_dir[bench]}
driver=$win/bench/vbench_driver.exe

VANTOREL_KEEP_PREFIXES=1 "$root/scripts/make-prefix.sh" "$bench/prefix" win64 >&2

# ------------------------------------------------------------ the prefix

export WINEPREFIX=$bench/prefix WINEDEBUG=-all LANG=ru_RU.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY
drive_c=$WINEPREFIX/drive_c
# Where the benchmark build of our installer writes its count of messages.
export VANTOREL_PAGE_MESSAGES_FILE='C:\bench-messages.txt'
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
  say "bench: extraction benchmark ($runs runs of each way)"
  : >"$last/extraction.txt"
  turn=0
  for kind in bench small; do
    [ -n "${build_dir[$kind]:-}" ] || continue
    # Ours and the earlier build one after the other, in turns.
    order=(ours)
    if [ -n "$before" ]; then
      order=(ours before)
      [ $((turn % 2)) = 1 ] && order=(before ours)
    fi
    turn=$((turn + 1))
    for who in "${order[@]}"; do
      dir=${build_dir[$kind]}
      [ "$who" = before ] && dir=${before_dir[$kind]}
      {
        echo "== extraction: $kind payload, $who"
        machine
        wine "$dir/bench/vbench_extract.exe" 'C:\ExtractBench' "$runs"
        echo
      } | tee -a "$last/extraction.txt"
    done
  done
  {
    wine "$win/bench/vbench_check.exe" 15
    machine
  } | tee -a "$last/extraction.txt"
  echo
fi

# ------------------------------------------------------------ whole install

clean_all() {
  rm -rf "$drive_c/Program Files (x86)/Orvelstane" "$drive_c/ProgramData/Orvelstane" \
         "$drive_c/NsisBench" "$drive_c/FloorBench" "$drive_c/bench-messages.txt"
  wine "$driver" clean
  # Nothing of one run may still be on its way to the disk in the next.
  sync
}

# Runs "$@" as one timed process: wall time in ms, start time, max RSS in
# KB (time(1)) and the peak of its private memory in KB (RssAnon, sampled
# every few milliseconds: resident pages that no file backs).
timed() {
  local pid anon
  start_ns=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$last/rss" "$@" &
  local timer=$!
  anon_kb=0
  while kill -0 "$timer" 2>/dev/null; do
    for pid in $(pgrep -P "$timer" 2>/dev/null); do
      anon=$(awk '/^RssAnon/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      if [ -n "$anon" ] && [ "$anon" -gt "$anon_kb" ]; then anon_kb=$anon; fi
    done
    sleep 0.003
  done
  wait "$timer"
  wall_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
  rss_kb=$(tail -n 1 "$last/rss")
}

# Starts the driver in the background with these arguments and waits until
# it is watching.
start_driver() {
  wine "$driver" "$@" >"$last/driver.out" 2>&1 &
  drv=$!
  for _ in $(seq 300); do grep -q waiting "$last/driver.out" 2>/dev/null && break; sleep 0.05; done
}

finish_driver() {
  if ! wait "$drv"; then
    say "bench: the driver failed: $(cat "$last/driver.out")"
    exit 1
  fi
  local shown
  shown=$(awk '$1 == "first_page_unix_ms" {print $2}' "$last/driver.out" | tr -d '\r')
  first_page_ms=$(( shown - start_ns / 1000000 ))
}

run_program() {
  local kind=$1 name=$2
  messages=- first_page_ms=- pages_ms=- worker_ms=- finish_ms=-
  case $name in
    ours|before)
      local setup=${build_dir[$kind]}/VantorelSetup.exe
      [ "$name" = before ] && setup=${before_dir[$kind]}/VantorelSetup.exe
      start_driver drive
      timed wine "$setup"
      finish_driver
      messages=$(tr -d '\r\n' <"$drive_c/bench-messages.txt")
      pages_ms=$(grep -o 'pages=[0-9.]*' "$last/driver.out" | cut -d= -f2)
      worker_ms=$(grep -o 'worker=[0-9.]*' "$last/driver.out" | cut -d= -f2)
      finish_ms=$(grep -o 'finish=[0-9.]*' "$last/driver.out" | cut -d= -f2)
      ;;
    nsis-off-silent)  timed wine "$bench/nsis/$kind-off.exe" /S '/D=C:\NsisBench\Vantorel' ;;
    nsis-zlib-gui)
      # Its first window, the progress page, for the start to the first page.
      start_driver first-window "Vantorel Setup"
      timed wine "$bench/nsis/$kind-zlib.exe" '/D=C:\NsisBench\Vantorel'
      finish_driver
      ;;
    floor)            timed wine "${build_dir[$kind]}/bench/vbench_floor.exe" 'C:\FloorBench\Vantorel' 'C:\FloorBench\Work' ;;
  esac
}

# Every program must have written the whole payload, or its time means nothing.
check_written() {
  local kind=$1 name=$2 folder work
  case $name in
    ours|before) folder="$drive_c/Program Files (x86)/Orvelstane/Vantorel" work="$drive_c/ProgramData/Orvelstane/Vantorel" ;;
    nsis-*) folder="$drive_c/NsisBench/Vantorel" work="$drive_c/NsisBench/Work" ;;
    floor) folder="$drive_c/FloorBench/Vantorel" work="$drive_c/FloorBench/Work" ;;
  esac
  # Besides the payload: the workpath file, and ours its installation log.
  if ! diff -rq "${payload_dir[$kind]}/app" "$folder" --exclude=workpath --exclude=vantorel-installation.log >/dev/null ||
     ! diff -rq "${payload_dir[$kind]}/work" "$work" >/dev/null; then
    say "bench: $name did not write the $kind payload exactly"
    exit 1
  fi
}

if [ "${BENCH_SKIP_INSTALL:-}" != 1 ]; then
  programs=(ours nsis-off-silent nsis-zlib-gui floor)
  [ -n "$before" ] && programs=(ours before nsis-off-silent nsis-zlib-gui floor)
  : >"$last/payloads.tsv"
  : >"$last/samples.tsv"
  for kind in "${payloads[@]}"; do
    [ -n "$kind" ] || continue
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" \
      "$(find "${payload_dir[$kind]}" -type f -printf '%s\n' | awk '{s += $1} END {print s}')" \
      "$(find "${payload_dir[$kind]}" -type f | wc -l)" \
      "$(stat -c %s "${build_dir[$kind]}/VantorelSetup.exe")" \
      "$(stat -c %s "$bench/nsis/$kind-off.exe")" "$(stat -c %s "$bench/nsis/$kind-zlib.exe")" \
      "$([ -n "$before" ] && stat -c %s "${before_dir[$kind]}/VantorelSetup.exe" || echo -)" >>"$last/payloads.tsv"
    first=1
    [ "${BENCH_WARMUP:-1}" = 0 ] && first=2
    say "bench: whole install of the $kind payload ($runs runs of each program)"
    for round in $(seq "$first" $((runs + 1))); do
      for k in "${!programs[@]}"; do
        name=${programs[$(( (round + k) % ${#programs[@]} ))]}
        clean_all
        run_program "$kind" "$name"
        check_written "$kind" "$name"
        if [ "$round" = 1 ]; then
          say "bench: unmeasured round, $kind, $name: $wall_ms ms"
        else
          say "bench: run $((round - 1)) of $runs, $kind, $name: $wall_ms ms, RSS $rss_kb KB, private $anon_kb KB"
          printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$name" "$((round - 1))" "$wall_ms" \
            "$rss_kb" "$anon_kb" "$messages" "$first_page_ms" "$pages_ms" "$worker_ms" "$finish_ms" >>"$last/samples.tsv"
        fi
      done
    done
  done
  clean_all
  {
    machine
    extraction=()
    [ -f "$last/extraction.txt" ] && extraction=("$last/extraction.txt")
    python3 "$root/bench/report.py" "$last/samples.tsv" "$last/payloads.tsv" "${extraction[@]}"
  } | tee "$last/install.txt"
fi
