"""Progress lines while a sweep runs, for logs and batch jobs where no
progress bar can be drawn: done, running, failed, waiting, time left."""
import os
import sys
import threading
import time

from .runs import OUTPUT, TIME, judged

# Seconds between two lines; SWEEP_PROGRESS_SECONDS changes it.
DEFAULT_INTERVAL = 10.0


def interval():
    try:
        return max(float(os.environ.get("SWEEP_PROGRESS_SECONDS", DEFAULT_INTERVAL)), 0.05)
    except ValueError:
        return DEFAULT_INTERVAL


def duration(seconds):
    seconds = int(round(seconds))
    if seconds < 60:
        return "%d s" % seconds
    if seconds < 3600:
        return "%d min %02d s" % divmod(seconds, 60)
    return "%d h %02d min" % (seconds // 3600, seconds % 3600 // 60)


class Counter:
    """The state of the pending runs, each looked at until it has ended."""

    def __init__(self, directory, run_dirs, adapter):
        self.directory = directory
        self.adapter = adapter
        self.started = time.time()
        self.open = list(run_dirs)
        self.total = len(run_dirs)
        self.done = self.failed = 0

    def _ended(self, folder):
        """'done', 'failed' or None (not ended in this sweep)."""
        try:
            if os.stat(os.path.join(folder, TIME)).st_mtime < self.started - 1:
                return None   # a time from an earlier attempt
        except FileNotFoundError:
            return None
        try:
            with open(os.path.join(folder, OUTPUT), encoding="latin-1") as f:
                status = judged(self.adapter.parse(f.read()), folder, self.adapter).status
        except FileNotFoundError:
            status = "failed"
        return "failed" if status == "failed" else "done"

    def _started(self, folder):
        """Whether this sweep started the run: the worker makes its output
        afresh when it starts, so a half-finished one left by an earlier
        attempt, waiting to be run again, keeps an older time."""
        try:
            return os.stat(os.path.join(folder, OUTPUT)).st_mtime >= self.started - 1
        except FileNotFoundError:
            return False

    def line(self):
        still, running = [], 0
        for run in self.open:
            folder = os.path.join(self.directory, run)
            state = self._ended(folder)
            if state == "done":
                self.done += 1
            elif state == "failed":
                self.failed += 1
            else:
                still.append(run)
                running += self._started(folder)
        self.open = still
        waiting = len(still) - running
        text = "progress: %d of %d done, %d running, %d failed, %d waiting" % (
            self.done, self.total, running, self.failed, waiting)
        ended = self.done + self.failed
        if ended and still:
            left = (time.time() - self.started) / ended * len(still)
            text += "; about %s left" % duration(left)
        return text


class Reporter:
    """Prints a progress line every interval() seconds until stopped."""

    def __init__(self, directory, run_dirs, adapter, stream=None):
        self.counter = Counter(directory, run_dirs, adapter)
        self.stream = stream or sys.stdout
        self.stop_event = threading.Event()
        self.thread = threading.Thread(target=self._loop, daemon=True)

    def _loop(self):
        pause = interval()
        while not self.stop_event.wait(pause):
            print(self.counter.line(), file=self.stream, flush=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop_event.set()
        self.thread.join()
        return False
