#!/usr/bin/env bash
# The check of the arrows between rooms, run on small trees of its own: each
# case gives a table of rooms, a few sources with their includes, and what
# the check must say (its exit status and a line of its output). The check
# is copied into each tree, as it finds the tree from its own place.
set -uo pipefail
check=${1:?usage: check_rooms_test.sh path/to/check-rooms.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree: the table's rows (one a line, "room|files|may include"), then the
# sources as "path|include include ..." lines.
make_tree() {
  local tree=$1 rows=$2 sources=$3
  mkdir -p "$tree/scripts" "$tree/docs"
  cp "$check" "$tree/scripts/check-rooms.sh"
  {
    echo "# Who owns what"
    echo
    echo "## Rooms and the arrows between them"
    echo
    echo "| Room | Files | May include | Why |"
    echo "|---|---|---|---|"
    while IFS='|' read -r room files may; do
      [ -n "$room" ] || continue
      printf '| %s | %s | %s | - |\n' "$room" "$(ticks "$files")" "$(ticks "$may")"
    done <<< "$rows"
    echo
    echo "## Rules defined once"
  } > "$tree/docs/architecture.md"
  while IFS='|' read -r path includes; do
    [ -n "$path" ] || continue
    mkdir -p "$tree/$(dirname "$path")"
    {
      echo "// $path"
      for include in $includes; do echo "#include \"$include\""; done
    } > "$tree/$path"
  done <<< "$sources"
}

ticks() {
  local out="" word
  for word in $1; do out="$out\`$word\` "; done
  printf '%s' "${out% }"
}

# name | rows | sources | expected status | a line the output must hold
run_case() {
  local name=$1 rows=$2 sources=$3 status=$4 expected=$5
  local tree="$work/$name"
  make_tree "$tree" "$rows" "$sources"
  local output actual
  output=$(bash "$tree/scripts/check-rooms.sh" 2>&1)
  actual=$?
  if [ "$actual" != "$status" ] || ! grep -qF -- "$expected" <<< "$output"; then
    echo "FAILED $name: status $actual (expected $status), output:"
    sed 's/^/  /' <<< "$output"
    echo "  expected a line holding: $expected"
    failures=$((failures + 1))
  else
    echo "ok     $name"
  fi
}

two_floors='top|a/|low
low|b/|-'

run_case allowed-arrow "$two_floors" \
  'a/x.cpp|b/y.h a/x.h
a/x.h|
b/y.h|' \
  0 "rooms: 2 includes between 2 rooms, each one the table allows"

run_case arrow-against-the-table-names-file-and-line "$two_floors" \
  'a/x.h|
b/y.h|
b/y.cpp|b/y.h a/x.h' \
  1 'b/y.cpp:3: includes "a/x.h" (room top), which room low may not include'

# The include is found beside its file as well as from the tree's top.
run_case include-beside-its-file "$two_floors" \
  'a/x.h|
b/y.h|
b/y.cpp|y.h ../a/x.h' \
  1 'b/y.cpp:3: includes "../a/x.h"'

run_case ring-in-the-table 'one|a/|two
two|b/|three
three|c/|one' \
  'a/x.h|' \
  1 "the rooms include each other"

run_case rooms-including-each-other 'one|a/|two
two|b/|one' \
  'a/x.h|' \
  1 "the rooms include each other"

run_case file-in-no-room "$two_floors" \
  'a/x.h|
z/q.cpp|a/x.h' \
  1 "z/q.cpp: in no room"

# A named file wins over its folder: the entry point may open the lower
# room, the rest of its folder may not.
run_case named-file-wins-over-its-folder 'entry|a/main.cpp|low
top|a/|-
low|b/|-' \
  'a/main.cpp|b/y.h
a/other.cpp|b/y.h
b/y.h|' \
  1 'a/other.cpp:2: includes "b/y.h" (room low), which room top may not include'

run_case single-header-of-a-room 'top|a/|b/open.h
low|b/|-' \
  'a/x.cpp|b/open.h b/closed.h
b/open.h|
b/closed.h|' \
  1 'a/x.cpp:3: includes "b/closed.h" (room low), which room top may not include'

run_case room-that-may-include-any 'tests|t/|any
top|a/|-' \
  't/x.cpp|a/x.h
a/x.h|
a/y.cpp|t/x.cpp' \
  1 'a/y.cpp:2: includes "t/x.cpp" (room tests), which room top may not include'

run_case unknown-room-in-the-table 'top|a/|nowhere' \
  'a/x.h|' \
  1 "room top may include an unknown room nowhere"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
