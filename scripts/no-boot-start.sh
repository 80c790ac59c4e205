#!/bin/sh
# Leaves the named services of a system not to start at boot: Debian
# enables a service when its package is installed, but the tests start the
# ones they need themselves. ROOT is / for this machine (another directory
# stands for a system's root, as in the tests).
#   scripts/no-boot-start.sh ROOT SERVICE...
set -e
root="$1"
shift
for name in "$@"; do
  if [ "$root" = / ]; then
    # Through Debian's helpers first, so that an upgrade does not enable
    # the service again.
    if command -v deb-systemd-helper >/dev/null 2>&1; then
      deb-systemd-helper disable "$name.service" >/dev/null 2>&1 || true
    fi
    if [ -x "/etc/init.d/$name" ] && command -v update-rc.d >/dev/null 2>&1; then
      update-rc.d "$name" disable >/dev/null 2>&1 || true
    fi
  fi
  # Whatever links are left: systemd's wants and the init scripts' start
  # links (a K link in place of an S link keeps the script stopped).
  rm -f "$root"/etc/systemd/system/*.wants/"$name".service
  for link in "$root"/etc/rc[2-5].d/S[0-9][0-9]"$name"; do
    if [ -L "$link" ] || [ -e "$link" ]; then
      mv "$link" "$(dirname "$link")/K01$name"
    fi
  done
done
