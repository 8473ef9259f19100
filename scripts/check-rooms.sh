#!/usr/bin/env bash
# Reads the rooms of the tree and the arrows allowed between them from the
# table in docs/architecture.md ("Rooms and the arrows between them"), then
# every #include "..." of the tree's sources, and fails on an include that
# the table does not allow, naming the file and the line. The table itself
# must let no rooms include each other, not even around a ring, and must
# place every source file in a room.
#
# A room's files: a folder ("payload/") holds every file below it; a file or
# a pattern ("payload/workpath.*") names files, and wins over a folder; of
# two folders, the deeper one wins. "May include": rooms by name, single
# headers of another room by path, "any" for every room, "-" for none.
# An include is looked for from the tree's top, then beside its file ("."
# and ".." resolved); one found in neither is made by the build or lies
# outside the tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
table=docs/architecture.md

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard)
else
  files=$(find . -path ./build -prune -o -type f -print | sed 's|^\./||')
fi
sources=$(printf '%s\n' "$files" | grep -E '\.(c|cpp|h|rc|rc\.in)$' | while IFS= read -r f; do
  [ -f "$f" ] && printf '%s\n' "$f"
done)

# The includes: file, line, included text.
includes=$(printf '%s\n' "$sources" | while IFS= read -r f; do
  grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" \
    | sed -E "s|^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\".*|$f\t\1\t\2|" || true
done)

awk -F'\t' -v table="$table" '
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
# The backticked words of a cell.
function words(cell, out,    n, s) {
  n = 0
  while (match(cell, /`[^`]+`/)) {
    out[++n] = substr(cell, RSTART + 1, RLENGTH - 2)
    cell = substr(cell, RSTART + RLENGTH)
  }
  return n
}
function globre(p,    r) {
  r = p
  gsub(/[.+^$(){}|\[\]]/, "\\\\&", r)
  gsub(/\*/, "[^/]*", r)
  return "^" r "$"
}
# The room of a file, or "" when none names it.
function roomof(path,    i, best, bestscore, score, p) {
  best = ""; bestscore = -1
  for (i = 1; i <= npat; ++i) {
    p = pat[i]
    if (p ~ /\/$/) {
      if (index(path, p) != 1) continue
      score = length(p)
    } else {
      if (path !~ globre(p)) continue
      score = 100000
      if (bestscore == score && best != patroom[i]) {
        printf "%s: named by the rooms %s and %s (%s)\n", path, best, patroom[i], table
        bad = 1
      }
    }
    if (score > bestscore) { bestscore = score; best = patroom[i] }
  }
  return best
}
# A path without "." and "name/.." parts.
function normal(path,    n, part, i, out, depth, kept) {
  n = split(path, part, "/")
  depth = 0
  for (i = 1; i <= n; ++i) {
    if (part[i] == "." || part[i] == "") continue
    if (part[i] == ".." && depth > 0 && kept[depth] != "..") { --depth; continue }
    kept[++depth] = part[i]
  }
  out = ""
  for (i = 1; i <= depth; ++i) out = out (i > 1 ? "/" : "") kept[i]
  return out
}
function allowed(from, to, target) {
  if (from == to) return 1
  return ((from SUBSEP "any") in may) || ((from SUBSEP to) in may) || ((from SUBSEP target) in may)
}
# A ring of rooms through "from", by the arrows between rooms.
function ring(start, at, path,    r) {
  for (r in rooms) {
    if (!((at SUBSEP r) in roomarrow)) continue
    if (r == start) { ringtext = path " -> " r; return 1 }
    if (r in seen) continue
    seen[r] = 1
    if (ring(start, r, path " -> " r)) return 1
  }
  return 0
}
BEGIN {
  bad = 0
  while ((getline line < table) > 0) {
    if (line ~ /^## Rooms and the arrows between them/) { inside = 1; continue }
    if (inside && line ~ /^## /) break
    if (!inside || line !~ /^\|/ || line ~ /^\|[- |]*$/) continue
    split(line, cell, "|")
    name = trim(cell[2]); gsub(/`/, "", name)
    if (name == "Room") continue
    if (!(name in rooms)) ++nrooms
    rooms[name] = 1
    n = words(cell[3], w)
    for (i = 1; i <= n; ++i) { pat[++npat] = w[i]; patroom[npat] = name }
    n = words(cell[4], w)
    for (i = 1; i <= n; ++i) { may[name SUBSEP w[i]] = 1; mays[++nmay] = name SUBSEP w[i] }
  }
  if (nrooms == 0) { printf "%s: no table of rooms\n", table; exit 2 }
  for (i = 1; i <= nmay; ++i) {
    split(mays[i], pair, SUBSEP)
    if (pair[2] == "any" || pair[2] == "-") { if (pair[2] == "any") roomarrow[pair[1] SUBSEP "*"] = 1; continue }
    if (pair[2] ~ /\//) { target = roomof(pair[2]); if (target == "") { printf "%s: room %s may include %s, which no room holds\n", table, pair[1], pair[2]; bad = 1 } else if (target != pair[1]) roomarrow[pair[1] SUBSEP target] = 1; continue }
    if (!(pair[2] in rooms)) { printf "%s: room %s may include an unknown room %s\n", table, pair[1], pair[2]; bad = 1; continue }
    roomarrow[pair[1] SUBSEP pair[2]] = 1
  }
  # A room that may include any room stands above all: none may include it.
  for (r in rooms) if ((r SUBSEP "*") in roomarrow) for (o in rooms) if (o != r) {
    roomarrow[r SUBSEP o] = 1
  }
  for (r in rooms) {
    split("", seen)
    if (ring(r, r, r)) { printf "%s: the rooms include each other: %s\n", table, ringtext; bad = 1; break }
  }
}
# The source files: each must lie in a room.
FNR == NR {
  if ($0 == "") next
  r = roomof($0)
  if (r == "") { printf "%s: in no room of %s\n", $0, table; bad = 1 }
  room[$0] = r
  known[$0] = 1
  next
}
{
  file = $1; line = $2; text = $3
  target = text
  if (!(target in known)) {
    dir = file; sub(/[^\/]*$/, "", dir)
    target = normal(dir text)
  }
  # Made by the build (a generated header), or outside the tree.
  if (!(target in known)) next
  ++checked
  from = room[file]; to = room[target]
  if (from == "") next
  if (!allowed(from, to, target)) {
    printf "%s:%s: includes \"%s\" (room %s), which room %s may not include (%s)\n", file, line, text, to, from,
           table
    bad = 1
  }
}
END {
  if (bad) exit 1
  printf "rooms: %d includes between %d rooms, each one the table allows\n", checked, length(rooms)
}
' <(printf '%s\n' "$sources") <(printf '%s\n' "$includes")
