#!/bin/sh
# Installs those of the given Debian packages that are missing (through sudo
# when not root); prints nothing and does nothing when all are there. The
# services of those it installs do not start, now or at boot: the tests
# start the ones they need themselves.
#   scripts/install-packages.sh PACKAGE...
set -e
here="$(dirname "$0")"
missing=""
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -n "$missing" ] || exit 0
echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# While installing, Debian's policy hook refuses to start any service (only
# when the machine has no hook of its own).
policy=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  policy=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
# The services enabled to start at boot: systemd's and the init scripts'.
enabled() {
  for link in /etc/systemd/system/*.wants/*.service /etc/rc[2-5].d/S[0-9][0-9]*; do
    if [ -L "$link" ] || [ -e "$link" ]; then
      name="$(basename "$link" .service)"
      case "$link" in /etc/rc*) name="${name#S[0-9][0-9]}" ;; esac
      echo "$name"
    fi
  done | sort -u
}
before="$(enabled)"
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
# Whatever the install enabled (a dependency's service too) is disabled again.
services=""
for name in $(enabled); do
  if ! printf '%s\n' "$before" | grep -qx "$name"; then services="$services $name"; fi
done
if [ -n "$services" ]; then
  echo "Not starting at boot:$services"
  $SUDO "$here/no-boot-start.sh" / $services
fi
