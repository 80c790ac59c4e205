#!/bin/sh
# Runs two builds of ee_ml on the same entrada.dat files and requires the
# whole standard output to be identical.
#   same_output.sh <ee_ml> <other ee_ml> <entrada.dat>...
set -u
a="$1"
b="$2"
shift 2
work="$(mktemp -d "${TMPDIR:-/tmp}/ee_ml_same.XXXXXX")" || exit 2
trap 'rm -rf "$work"' EXIT INT TERM
for entrada in "$@"; do
  cp "$entrada" "$work/entrada.dat"
  (cd "$work" && exec "$a") > "$work/a.out"
  sa=$?
  (cd "$work" && exec "$b") > "$work/b.out"
  sb=$?
  [ "$sa" -eq 1 ] && [ "$sb" -eq 1 ] || { echo "FAIL: $entrada: statuses $sa and $sb"; exit 1; }
  cmp "$work/a.out" "$work/b.out" || { echo "FAIL: $entrada: outputs differ"; exit 1; }
  echo "same: $entrada ($(wc -l < "$work/a.out") lines)"
done
