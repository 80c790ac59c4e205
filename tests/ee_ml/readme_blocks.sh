#!/bin/sh
# Runs the ee_ml commands shown in the README and compares what they print
# with the output block the README shows after each of them.
#   readme_blocks.sh <README.md> <ee_ml> <source dir>
set -u
readme="$1"
prog="$2"
src="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/ee_ml_readme.XXXXXX")" || exit 2
trap 'rm -rf "$work"' EXIT INT TERM
# the commands are written for the top of a clone with a build in ./build
mkdir -p "$work/build/ee-ml"
ln -s "$prog" "$work/build/ee-ml/ee_ml"
ln -s "$src/examples" "$work/examples"

# Body of fenced block number $2 (from 1) after the first line equal to $1.
block() {
  awk -v marca="$1" -v n="$2" '
    !visto && $0 == marca { visto = 1; next }
    visto && /^```/ { if (dentro) { dentro = 0; if (++k == n) exit; next } dentro = 1; next }
    visto && dentro && k == n - 1 { print }
  ' "$readme"
}

status=0
check() {
  block "$1" 1 > "$work/command.sh"
  block "$1" 2 > "$work/expected"
  [ -s "$work/command.sh" ] || { echo "FAIL: no command after '$1'"; status=1; return; }
  # stdout only: a shell may report the abort of a refused run on stderr
  (cd "$work" && sh ./command.sh) > "$work/actual" 2> "$work/stderr"
  if cmp -s "$work/expected" "$work/actual"; then
    echo "ok: $1"
  else
    echo "FAIL: $1"; diff "$work/expected" "$work/actual"; status=1
  fi
}

check '**Where reading stopped.** When reading stopped before the end of the'
check '### Several seeds from the shell'
exit $status
