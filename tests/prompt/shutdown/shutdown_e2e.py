"""shutdown-prompt end to end: answered in a terminal, with a stand-in logind on a private bus.

Usage: /usr/bin/python3 prompt_test.py <shutdown-prompt program>
The program runs with the terminal message box (SETUPKIT_FRONTEND=tty) on a pseudo-terminal that
is its controlling terminal, and with a catalog of our own ($DRENLIB_CATALOG).
"""
import fcntl
import os
import pty
import select
import struct
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from logind_mock import LogindTestCase  # noqa: E402

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else ""

PAUSE = 3.0
# The mock stamps each call to the millisecond, rounded: allow for that rounding and no more.
STAMP_ROUNDING = 0.0005
# The terminal message box's Yes/No prompt, which says Enter answers Yes.
PROMPT = b"[Y/n]"
CATALOG = """\
# INSSD: the question asked before the system is shut down
1601 Tulex Setup
1602 Setup has finished installing Tulex.
1603 The system must be shut down before you can use it.
1604 Shut the system down now?
"""


class ShutdownPrompt(LogindTestCase):
    def setUp(self):
        super().setUp()
        with open(os.path.join(self.tmp.name, "INSSD.cat"), "w", encoding="ascii") as f:
            f.write(CATALOG)
        self.spawn_logind()

    def answer(self, keys, typed_ahead=b""):
        """Runs the program, types `keys` once its prompt shows. `typed_ahead` is already waiting
        on the terminal when the program starts.

        Returns the exit code, the wall-clock time the keys were typed and what the terminal showed.
        """
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        os.write(master, typed_ahead)
        env = dict(os.environ, SETUPKIT_FRONTEND="tty", DRENLIB_CATALOG=self.tmp.name)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        # A session of its own with the pseudo-terminal as its controlling terminal (/dev/tty).
        proc = subprocess.Popen([PROGRAM], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                start_new_session=True,
                                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0), env=env)
        os.close(slave)
        self.addCleanup(self.stop, proc)

        screen = self.read_until(master, proc, PROMPT)
        typed = time.time()
        os.write(master, keys)
        screen += self.read_until(master, proc, None)
        code = proc.wait(timeout=30)
        self.assertEqual(proc.stderr.read().decode(errors="replace"), "", "stderr")
        return code, typed, screen

    def unattended(self, answer):
        """Runs the program with SETUPKIT_ANSWER and no terminal at all. Returns the exit code,
        the wall-clock time it started and its stderr."""
        env = dict(os.environ, SETUPKIT_ANSWER=answer, DRENLIB_CATALOG=self.tmp.name)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        started = time.time()
        r = subprocess.run([PROGRAM], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           start_new_session=True, env=env, timeout=30)
        return r.returncode, started, r.stderr

    @staticmethod
    def stop(proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stderr.close()

    def read_until(self, master, proc, marker, timeout=20):
        """Reads the terminal until `marker` shows (or, with None, until the program ends)."""
        seen = b""
        deadline = time.monotonic() + timeout
        while marker is None or marker not in seen:
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, f"timed out waiting for {marker!r}; screen: {seen!r}")
            ready, _, _ = select.select([master], [], [], min(left, 0.2))
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # EIO: the program closed the terminal's last handle
                    chunk = b""
                seen += chunk
                if chunk:
                    continue
            if proc.poll() is not None:
                self.assertIsNone(marker, f"program ended before {marker!r}; screen: {seen!r}")
                return seen
        return seen

    def test_no_makes_no_request(self):
        code, _, screen = self.answer(b"n\r")
        self.assertIn(b"Shut the system down now?", screen)
        self.assertEqual(code, 0)
        self.assertEqual(self.recorded_calls(), [])

    def test_yes_requests_power_off_once_after_the_pause(self):
        code, typed, screen = self.answer(b"\r")  # Enter: Yes is the default
        self.assertEqual(code, 0)
        # The pause is announced on the terminal (stderr stays empty: answer() checks it).
        self.assertIn(b"[Y/n] \r\nThe system will be asked to shut down in 3 seconds.\r\n", screen)
        calls = self.recorded_calls()
        self.assertEqual([what for _, what in calls], ["PowerOff False"])
        stamp = calls[0][0]
        self.assertGreaterEqual(stamp + STAMP_ROUNDING, typed + PAUSE,
                                f"PowerOff came {stamp - typed:.3f} s after the answer")

    def test_input_typed_before_the_question_does_not_answer_it(self):
        # An Enter (or a "y") left over from an earlier prompt must not power the machine off:
        # only what is typed after the question counts.
        for typed_ahead in (b"\n", b"y\n", b"\r\r\ry\r"):
            with self.subTest(typed_ahead=typed_ahead):
                before = len(self.recorded_calls())
                code, _, screen = self.answer(b"n\r", typed_ahead)
                self.assertIn(b"Shut the system down now?", screen)
                self.assertEqual(code, 0)
                self.assertEqual(self.recorded_calls()[before:], [])
        # The answer typed after the question still counts.
        before = len(self.recorded_calls())
        code, _, _ = self.answer(b"\r", b"n\n")
        self.assertEqual(code, 0)
        self.assertEqual([what for _, what in self.recorded_calls()[before:]], ["PowerOff False"])

    def test_unattended_answers(self):
        said = 'shutdown-prompt: "Tulex Setup": '
        cases = [  # SETUPKIT_ANSWER, requests made, stderr
            ("no", [], said + "answered No without showing the box (SETUPKIT_ANSWER=no)\n"),
            ("yess", [], said + "not shown and taken as No: SETUPKIT_ANSWER=yess is neither yes "
                                "nor no\n"),
            ("yes", ["PowerOff False"],
             said + "answered Yes without showing the box (SETUPKIT_ANSWER=yes)\n"
             "shutdown-prompt: The system will be asked to shut down in 3 seconds.\n"),
        ]
        for answer, requests, err in cases:
            with self.subTest(answer=answer):
                before = len(self.recorded_calls())
                code, started, stderr = self.unattended(answer)
                self.assertEqual((code, stderr), (0, err))
                calls = self.recorded_calls()[before:]
                self.assertEqual([what for _, what in calls], requests)
                for stamp, _ in calls:
                    self.assertGreaterEqual(stamp + STAMP_ROUNDING, started + PAUSE)


if __name__ == "__main__":
    if not PROGRAM:
        sys.exit("usage: prompt_test.py <shutdown-prompt program>")
    unittest.main()
