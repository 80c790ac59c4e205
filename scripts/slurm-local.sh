#!/bin/sh
# A one-node Slurm cluster on this machine, for tests and small experiments.
#   scripts/slurm-local.sh start    as root: install what is missing, write a
#                                   minimal slurm.conf for this host, start
#                                   munged, slurmctld and slurmd directly (no
#                                   systemd), wait until the node is idle
#   scripts/slurm-local.sh stop     end exactly the daemons that start started
#   scripts/slurm-local.sh status   say whether they are running
# start exits 0 once the node is idle; 3 if slurmctld or slurmd runs already,
# not started by this script (it is then left alone); 4 if this machine has
# a slurm.conf of its own (it is not replaced); anything else is a failure.
set -eu

PID_DIR=${SLURM_LOCAL_PID_DIR:-/run/slurm-local}
SPOOL_DIR=${SLURM_LOCAL_SPOOL_DIR:-/var/spool/slurm-local}
LOG_DIR=${SLURM_LOCAL_LOG_DIR:-/var/log/slurm-local}
CONF=/etc/slurm/slurm.conf
MARK="# One-node cluster written by slurm-local.sh"
PACKAGES="slurmctld slurmd slurm-client munge"
DAEMONS="slurmd slurmctld munged"

say() { echo "slurm-local: $*"; }
die() { echo "slurm-local: $*" >&2; exit 1; }

# A start that fails half-way ends what it had started.
undo_and_die() {
  cmd_stop >&2
  die "$@"
}

require_root() {
  [ "$(id -u)" -eq 0 ] || die "must run as root (it writes $CONF and starts system daemons)"
}

install_missing_packages() {
  "$(dirname "$0")/install-packages.sh" $PACKAGES
}

# The pid of one of our daemons, if its pid file names a live process of
# that program; nothing otherwise (so a reused pid is never taken for ours).
live_pid() {
  f="$PID_DIR/$1.pid"
  [ -s "$f" ] || return 0
  pid=$(tr -dc '0-9' < "$f")
  [ -n "$pid" ] || return 0
  [ -r "/proc/$pid/comm" ] || return 0
  [ "$(cat "/proc/$pid/comm")" = "$1" ] || return 0
  echo "$pid"
}

# Looked up by name only to leave such daemons alone (asking sinfo instead
# would wait for its connection timeout when no controller is there).
other_slurm_running() {
  for comm in /proc/[0-9]*/comm; do
    case $(cat "$comm" 2>/dev/null) in
      slurmctld|slurmd) return 0 ;;
    esac
  done
  return 1
}

daemon_up() { [ -n "$(live_pid "$1")" ]; }

munge_works() {
  munge -n 2>/dev/null | unmunge 2>/dev/null | grep -q 'STATUS: *Success'
}

wait_for() { # SECONDS COMMAND...: true once COMMAND succeeds within SECONDS
  limit=$1; shift
  i=0
  while [ "$i" -lt "$((limit * 10))" ]; do
    if "$@"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

write_config() {
  if [ -e "$CONF" ] && ! grep -qF "$MARK" "$CONF"; then
    echo "slurm-local: $CONF exists and was not written by this script; not replacing it" >&2
    exit 4
  fi
  host=$(hostname -s)
  cpus=$(nproc)
  mkdir -p "$PID_DIR" "$SPOOL_DIR/ctld" "$SPOOL_DIR/d" "$LOG_DIR" "$(dirname "$CONF")"
  cat > "$CONF" <<EOF
$MARK
ClusterName=local
SlurmctldHost=$host
SlurmUser=root
AuthType=auth/munge
StateSaveLocation=$SPOOL_DIR/ctld
SlurmdSpoolDir=$SPOOL_DIR/d
SlurmctldPidFile=$PID_DIR/slurmctld.pid
SlurmdPidFile=$PID_DIR/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
}

start_munge() {
  if [ ! -s /etc/munge/munge.key ]; then
    mungekey --create --keyfile=/etc/munge/munge.key
    chown munge:munge /etc/munge/munge.key
    chmod 0400 /etc/munge/munge.key
  fi
  mkdir -p /run/munge
  chown munge:munge /run/munge
  # --force: munged run as root warns about the log file's owner and refuses without it.
  munged --force --pid-file="$PID_DIR/munged.pid" 2>>"$LOG_DIR/munged.warnings"
  wait_for 10 munge_works || undo_and_die "munged started but credentials do not verify (see /var/log/munge/munged.log)"
}

start_daemon() { # NAME: start slurmctld or slurmd and wait for its pid file
  rm -f "$PID_DIR/$1.pid"
  case $1 in
    slurmctld) slurmctld -c -f "$CONF" -L "$LOG_DIR/slurmctld.log" ;; # -c: no jobs from earlier runs
    slurmd) slurmd -f "$CONF" -L "$LOG_DIR/slurmd.log" ;;
  esac
  wait_for 10 daemon_up "$1" || undo_and_die "$1 did not start (see $LOG_DIR/$1.log)"
}

node_idle() {
  [ "$(sinfo -h -N -n "$(hostname -s)" -o %t 2>/dev/null)" = "idle" ]
}

cmd_start() {
  require_root
  install_missing_packages
  mkdir -p "$PID_DIR"
  if [ -n "$(live_pid slurmctld)" ] || [ -n "$(live_pid slurmd)" ]; then
    die "already started by this script; run stop first"
  fi
  if other_slurm_running; then
    say "slurmctld or slurmd runs already on this machine, not started by this script; leaving it alone"
    exit 3
  fi
  write_config
  if munge_works; then
    say "munged answers already; using it"
  else
    start_munge
  fi
  start_daemon slurmctld
  start_daemon slurmd
  if ! wait_for 60 node_idle; then
    sinfo -N >&2 || true
    undo_and_die "node $(hostname -s) not idle after 60 s (see $LOG_DIR)"
  fi
  say "node $(hostname -s) idle with $(nproc) CPUs; pids in $PID_DIR"
}

process_gone() { ! kill -0 "$1" 2>/dev/null; }

stop_daemon() { # NAME: end the daemon whose pid we kept, wait until it is gone
  pid=$(live_pid "$1")
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_for 15 process_gone "$pid"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
    say "stopped $1 ($pid)"
  fi
  rm -f "$PID_DIR/$1.pid"
}

cmd_stop() {
  for d in $DAEMONS; do stop_daemon "$d"; done
}

cmd_status() {
  running=0
  for d in $DAEMONS; do
    pid=$(live_pid "$d")
    if [ -n "$pid" ]; then say "$d running ($pid)"; running=1; else say "$d not running"; fi
  done
  [ "$running" -eq 1 ]
}

case ${1:-} in
  start) cmd_start ;;
  stop) cmd_stop ;;
  status) cmd_status ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
