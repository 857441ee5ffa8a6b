#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of a given size in cells and pixels,
takes every byte it writes as fast as it comes (a terminal that is never
slow), and after SECONDS ends it (Escape, then SIGTERM) and prints one line:
the bytes per second it wrote, the pictures a second it showed and the bytes
per picture, and its processor time as a share of a core (user + system,
from wait4). A picture is what a program writes between the marks of
synchronized output (DEC mode 2026) where it uses them, else one sixel
image (DCS ... q) or one kitty transmission (a=T or a=f) a picture. It
answers the questions a program may ask as xterm -ti vt340 does: the
primary device attributes (with sixel), the size in pixels (CSI 14 t) and
DECRQM for mode 1070 (set: each sixel image's colour registers its own).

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
    tail = b""
    counts = {b"\x1b[?2026h": 0, b"\x1bP": 0, b"a=T": 0, b"a=f": 0}
    answers = {b"\x1b[c": b"\x1b[?63;1;2;4;6;9;15;16;22;28c", b"\x1b[14t": b"\x1b[4;%d;%dt" % (height, width),
               b"\x1b[?1070$p": b"\x1b[?1070;1$y"}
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
                # Marks split across reads are counted once, from the bytes kept over.
                seen = tail + data
                for mark in counts:
                    counts[mark] += seen.count(mark) - tail.count(mark)
                for question, answer in answers.items():
                    for _ in range(seen.count(question) - tail.count(question)):
                        os.write(master, answer)
                tail = seen[-10:]
        got, st, usage = os.wait4(pid, os.WNOHANG)
        if got == pid:
            status = st
            break
    if status is None:
        _, status, usage = os.wait4(pid, 0)
    cpu = usage.ru_utime + usage.ru_stime
    elapsed = min(time.monotonic() - start, seconds) if ended else time.monotonic() - start
    pictures = counts[b"\x1b[?2026h"] or counts[b"\x1bP"] or counts[b"a=T"] + counts[b"a=f"]
    rate = pictures / elapsed
    print("%10.0f bytes/s %6.1f pictures/s %8.0f bytes/picture  %5.1f %% of a core" %
          (total / elapsed, rate, total / max(pictures, 1), 100 * cpu / max(elapsed, 1e-9)))


main()
