#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of a given size in cells and pixels,
takes every byte it writes as fast as it comes (a terminal that is never
slow), and after SECONDS ends it (Escape, then SIGTERM) and prints one line:
the bytes per second it wrote and its processor time as a share of a core
(user + system, from wait4).

  term_pty.py COLS ROWS WIDTH_PX HEIGHT_PX SECONDS COMMAND [ARG]...
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    cols, rows, width, height = (int(a) for a in sys.argv[1:5])
    seconds = float(sys.argv[5])
    command = sys.argv[6:]
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, width, height))
    os.kill(pid, signal.SIGWINCH)
    total = 0
    start = time.monotonic()
    ended = False
    status = None
    while True:
        now = time.monotonic()
        if not ended and now - start >= seconds:
            os.write(master, b"\x1b")
            ended = True
            stop_at = now + 2
        if ended and now >= stop_at:
            os.kill(pid, signal.SIGTERM)
            stop_at = now + 5
        r, _, _ = select.select([master], [], [], 0.05)
        if r:
            try:
                data = os.read(master, 1 << 16)
            except OSError:
                data = b""
            if not data:
                break
            if not ended:
                total += len(data)
        got, st, usage = os.wait4(pid, os.WNOHANG)
        if got == pid:
            status = st
            break
    if status is None:
        _, status, usage = os.wait4(pid, 0)
    cpu = usage.ru_utime + usage.ru_stime
    elapsed = min(time.monotonic() - start, seconds) if ended else time.monotonic() - start
    print("%10.0f bytes/s  %5.1f %% of a core" % (total / elapsed, 100 * cpu / max(elapsed, 1e-9)))


main()
