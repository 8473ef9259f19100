#!/bin/sh
# Usage: check_file_alignment.sh OBJDUMP EXE
# The installer's sections lie in the file at page boundaries (file
# alignment 4096, equal to the section alignment), so that the loader can
# map its payload from the file's pages rather than copy it into private
# memory. 4096 is within what the PE format allows (a power of two from 512
# to 64 KB, at most the section alignment) on every Windows.
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe") || exit 1
file=$(printf '%s\n' "$headers" | awk '$1 == "FileAlignment" {print $2}')
section=$(printf '%s\n' "$headers" | awk '$1 == "SectionAlignment" {print $2}')
if [ "$file" != 00001000 ] || [ "$section" != 00001000 ]; then
  echo "FAIL: $exe has FileAlignment $file and SectionAlignment $section, expected 00001000 for both"
  exit 1
fi
# Every section's data starts at a multiple of 4096 in the file.
bad=$("$objdump" -h "$exe" | awk '$1 ~ /^[0-9]+$/ && $6 !~ /000$/ {print $2 " at 0x" $6}')
if [ -n "$bad" ]; then
  echo "FAIL: sections not at page boundaries in the file: $bad"
  exit 1
fi
echo "ok: $exe aligns its sections to 4096 bytes in the file"
