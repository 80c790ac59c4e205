#!/bin/sh
# Runs ee_ml on one case directory and checks its standard output and how
# it ended against the case's expected.* files.
#   run_case.sh <ee_ml> <case directory>
set -u
prog="$1"
case_dir="$2"

work="$(mktemp -d "${TMPDIR:-/tmp}/ee_ml_case.XXXXXX")" || exit 2
trap 'rm -rf "$work"' EXIT INT TERM

# A fresh copy of the case: the program never sees the source tree.
mkdir "$work/run"
for f in "$case_dir"/*; do cp "$f" "$work/run/"; done
chmod -R u+w "$work/run"

(cd "$work/run" && exec "$prog") > "$work/stdout" 2> "$work/stderr"
status=$?
expected_status="$(cat "$case_dir/expected.status")"

fail() { echo "FAIL: $*"; exit 1; }

case "$expected_status" in
  1)
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    cmp "$work/stdout" "$case_dir/expected.out" || fail "stdout differs from expected.out"
    ;;
  abort)
    [ "$status" -eq 134 ] || fail "status $status, expected SIGABRT (134)"
    cmp "$work/stdout" "$case_dir/expected.out" || fail "stdout differs from expected.out"
    ;;
  rejected)
    [ "$status" -eq 134 ] || fail "status $status, expected SIGABRT (134)"
    n=$(wc -c < "$case_dir/expected.prefix")
    head -c "$n" "$work/stdout" > "$work/prefix"
    cmp "$work/prefix" "$case_dir/expected.prefix" || fail "stdout does not begin with expected.prefix"
    tail -c +"$((n + 1))" "$work/stdout" > "$work/rest"
    # where the reading stopped, if it stopped early, then exactly one
    # refusal message; each a whole line, nothing after them
    grep -v -q -e '^Lectura detenida en la linea [0-9]*, columna [0-9]* (campo [0-9]*, .*): se esperaba .*, se encontro .*$' \
               -e '^Parametro fuera de rango: .* = .* (.*)$' "$work/rest" && fail "unexpected text after the echo"
    [ "$(grep -c '^Parametro fuera de rango: ' "$work/rest")" -eq 1 ] || fail "not exactly one refusal message"
    [ "$(grep -c '^Lectura detenida ' "$work/rest")" -le 1 ] || fail "more than one reading diagnosis"
    tail -n 1 "$work/rest" | grep -q '^Parametro fuera de rango: ' || fail "the refusal is not the last line"
    [ "$(tail -c 1 "$work/rest" | od -An -c | tr -d ' ')" = '\n' ] || fail "the refusal does not end with a line break"
    if grep -q 'FIN DEL PROGRAMA' "$work/stdout"; then fail "closing banner after a refusal"; fi
    ;;
  *)
    fail "unknown expected.status '$expected_status'"
    ;;
esac
[ -s "$work/stderr" ] && { echo "stderr:"; cat "$work/stderr"; fail "unexpected output on stderr"; }
echo "ok"
