"""ExitWindowsEx against a stand-in logind on a private system bus.

Usage: /usr/bin/python3 request_test.py <request-probe program>
The probe makes one ExitWindowsEx(<flags>, 0) call and prints "result=<BOOL> error=<last error>".
"""
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from logind_mock import LogindTestCase  # noqa: E402

PROBE = sys.argv.pop(1) if len(sys.argv) > 1 else ""
NAME = os.path.basename(PROBE)  # every line on stderr starts with it

ERROR_ACCESS_DENIED = 5
ERROR_NOT_SUPPORTED = 50
ERROR_SERVICE_NOT_ACTIVE = 1062

# Ends the probe if the request hangs; the request's own bound is 10 s.
HANG_GUARD = 30


class ShutdownRequest(LogindTestCase):
    def request(self, flags=1, env=None):
        proc = subprocess.run([PROBE, f"{flags:x}"], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=HANG_GUARD,
                              env=dict(os.environ, **(env or {})))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout.strip(), proc.stderr

    def test_shutdown_asks_logind_to_power_off_once(self):
        self.spawn_logind()
        out, err = self.request(flags=0x1)
        self.assertEqual(out, "result=1 error=0")
        self.assertEqual(err, "")
        self.assertEqual([what for _, what in self.recorded_calls()], ["PowerOff False"])

    def test_other_flags_are_refused_without_a_call(self):
        self.spawn_logind()
        # none, reboot, force, power-off, and shutdown combined with force
        for flags in (0x0, 0x2, 0x4, 0x8, 0x5):
            with self.subTest(flags=hex(flags)):
                out, err = self.request(flags=flags)
                self.assertEqual(out, f"result=0 error={ERROR_NOT_SUPPORTED}")
                self.assertIn(f"{NAME}: shutdown request failed: flags 0x{flags:X} are not supported",
                              err)
        self.assertEqual(self.recorded_calls(), [])

    def test_unreachable_logind_fails_with_a_message(self):
        missing_socket = "unix:path=" + os.path.join(self.tmp.name, "no-bus")
        silent_socket = os.path.join(self.tmp.name, "silent")
        # A peer that accepts the connection and never says a word.
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(silent_socket)
        listener.listen(1)
        cases = [
            ("no bus", {"DBUS_SYSTEM_BUS_ADDRESS": missing_socket},
             "cannot connect to the system bus"),
            ("bus without logind", {}, "org.freedesktop.login1"),
            ("bus that never answers", {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + silent_socket},
             "did not answer"),
        ]
        for name, env, reason in cases:
            with self.subTest(name):
                out, err = self.request(env=env)
                self.assertEqual(out, f"result=0 error={ERROR_SERVICE_NOT_ACTIVE}")
                self.assertTrue(err.startswith(f"{NAME}: shutdown request failed: "), err)
                self.assertIn(reason, err)

    def test_logind_refusal_is_reported(self):
        # The refusal's text comes from another process: shown by the display rules, so that
        # it cannot drive the terminal (LC_ALL=C: ASCII, '?' for every control character).
        cases = [  # error name, its message, the last error, the message as stderr shows it
            ("org.freedesktop.DBus.Error.AccessDenied", "Access denied", ERROR_ACCESS_DENIED,
             "Access denied"),
            ("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
             "Interactive authentication required.", ERROR_ACCESS_DENIED,
             "Interactive authentication required."),
            ("org.freedesktop.login1.BlockedByInhibitorLock",
             "Operation inhibited by someone", ERROR_SERVICE_NOT_ACTIVE,
             "Operation inhibited by someone"),
            ("org.freedesktop.login1.Hostile", "No\x1b]2;owned\x07 \x1b[2Jway\u009b",
             ERROR_SERVICE_NOT_ACTIVE, "No?]2;owned? ?[2Jway?"),
        ]
        for error_name, message, last_error, shown in cases:
            with self.subTest(error_name):
                self.spawn_refusing_logind(error_name, message)
                out, err = self.request(env={"LC_ALL": "C"})
                self.assertEqual(out, f"result=0 error={last_error}")
                self.assertEqual(
                    err, f"{NAME}: shutdown request failed: org.freedesktop.login1 PowerOff: {shown}\n")

if __name__ == "__main__":
    if not PROBE:
        sys.exit("usage: request_test.py <request-probe program>")
    unittest.main()
