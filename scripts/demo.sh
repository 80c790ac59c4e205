#!/bin/sh
# Installs what the programs need, builds them, then runs both on their
# shipped defaults.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh programs

top="$(pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp examples/entrada.dat "$work/"
echo "== ee_ml (examples/entrada.dat)"
# ee_ml ends a completed run with exit status 1 by design.
status=0
(cd "$work" && "$top/build/ee-ml/ee_ml") || status=$?
if [ "$status" -ne 1 ]; then echo "ee_ml failed (status $status)"; exit 1; fi
echo
echo "== cmaes_test"
"$top/build/src_cmaes/cmaes_test"
