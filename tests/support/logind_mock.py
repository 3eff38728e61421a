"""A private system bus with a stand-in for systemd-logind, for the shutdown request tests.

Run with /usr/bin/python3 (the only interpreter that has dbusmock). Each test class gets its own
bus and DBUS_SYSTEM_BUS_ADDRESS points at it throughout, so nothing the tests start can reach the
real system's logind. A mock a test spawns is stopped when that test ends.
"""
import os
import subprocess
import sys
import tempfile
import time

import dbusmock

LOGIND = ("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager")


class LogindTestCase(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_system_bus()
        cls.private_bus = os.environ["DBUS_SYSTEM_BUS_ADDRESS"]

    def setUp(self):
        # Each test starts from a bus with no logind on it; a mock a test spawned is gone again.
        os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = self.private_bus
        self.tmp = tempfile.TemporaryDirectory(prefix="sk-shutdown-")
        self.addCleanup(self.tmp.cleanup)
        self.mock = None

    def _spawn(self, argv):
        self.stop_logind()
        self.calls_log = os.path.join(self.tmp.name, f"calls-{len(os.listdir(self.tmp.name))}.log")
        self.mock = subprocess.Popen(
            [sys.executable, "-m", "dbusmock", "--system", "-l", self.calls_log] + argv,
            stdout=subprocess.DEVNULL)
        self.addCleanup(self.stop_logind)
        self.wait_for_bus_object(LOGIND[0], LOGIND[1], system_bus=True, timeout=100)
        return self.get_dbus(system_bus=True).get_object(LOGIND[0], LOGIND[1])

    def stop_logind(self):
        """Stops the mock this test spawned, if any, and waits until its name is free again."""
        proc, self.mock = getattr(self, "mock", None), None
        if proc is None:
            return
        proc.terminate()
        proc.wait(timeout=10)
        bus = self.get_dbus(system_bus=True)
        for _ in range(100):
            if not bus.name_has_owner(LOGIND[0]):
                break
            time.sleep(0.05)

    def spawn_logind(self):
        """Starts the logind template, which accepts PowerOff and records it."""
        return self._spawn(["--template", "logind"])

    def spawn_refusing_logind(self, error_name, message):
        """Starts a logind whose PowerOff fails with the given D-Bus error."""
        obj = self._spawn(list(LOGIND))
        obj.AddMethod(LOGIND[2], "PowerOff", "b", "",
                      f"raise dbus.exceptions.DBusException({message!r}, name={error_name!r})",
                      dbus_interface=dbusmock.MOCK_IFACE)
        return obj

    def recorded_calls(self):
        """The calls the mock received, as (wall-clock seconds, 'Method Args') in order."""
        if not os.path.exists(getattr(self, "calls_log", "")):
            return []
        with open(self.calls_log, encoding="utf-8") as f:
            calls = []
            for line in f.read().splitlines():
                stamp, _, what = line.partition(" ")
                calls.append((float(stamp), what))
            return calls

