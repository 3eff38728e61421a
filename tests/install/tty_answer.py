#!/usr/bin/env python3
"""Runs a prompt program on a fresh pseudo-terminal as its controlling terminal, answers its
prompt, and passes on what it showed there and its exit code.
Usage: tty_answer.py ANSWER PROGRAM [ARG...]
ANSWER is typed whenever the program waits at a prompt."""
import os
import pty
import select
import sys
import time

answer, argv = sys.argv[1], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(argv[0], argv)

shown = b""
answered = False
deadline = time.monotonic() + 20
while time.monotonic() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.2)
    if not ready:
        # Quiet, with the cursor after a prompt ("...] ", "... "): the program waits for us.
        if shown.endswith(b" ") and not answered:
            os.write(fd, answer.encode() + b"\n")
            answered = True
        continue
    try:
        chunk = os.read(fd, 4096)
    except OSError:  # the program closed the terminal: it has ended
        break
    if not chunk:
        break
    shown += chunk
    answered = False  # a prompt shown again (after a flush or a bad answer) is answered again
else:
    os.kill(pid, 9)
    sys.stderr.write("tty_answer: no end within 20 s\n")

_, status = os.waitpid(pid, 0)
sys.stdout.write(shown.decode("utf-8", "replace"))
sys.exit(os.waitstatus_to_exitcode(status))
