"""A private X display, session bus and pseudo-terminal for driving message boxes in tests
and benchmarks. Everything started here is stopped by its owner (context managers)."""

import contextlib
import fcntl
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

# Display numbers we may use; another range can be given as "FIRST-LAST".
DISPLAYS = os.environ.get("SK_TEST_DISPLAYS", "71-79")


def have_xvfb():
    return all(shutil.which(t) for t in ("Xvfb", "xdotool", "import"))


class Xvfb:
    """An Xvfb server on the first free display number of DISPLAYS."""

    def __init__(self, size="1024x768x24", log=None):
        self.size = size
        self.log = open(log, "ab") if log else subprocess.DEVNULL
        self.proc = None
        self.display = None

    def __enter__(self):
        first, last = (int(n) for n in DISPLAYS.split("-"))
        for number in range(first, last + 1):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            r, w = os.pipe()
            proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", self.size, "-nolisten", "tcp",
                 "-displayfd", str(w)],
                pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.log)
            os.close(w)
            got = b""  # the number and a line feed once it accepts clients; nothing if it failed
            while not got.endswith(b"\n"):
                chunk = os.read(r, 16)
                if not chunk:
                    break
                got += chunk
            os.close(r)  # Xvfb gives up if this closes before it wrote the line feed
            if got.strip():
                self.proc, self.display = proc, f":{number}"
                return self
            proc.wait()
        raise RuntimeError(f"no free X display in {DISPLAYS}")

    def kill(self):
        """Kills the server the hard way (as a crash would), then clears what it left."""
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            number = self.display[1:]
            for left in (f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock"):
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(left)

    @contextlib.contextmanager
    def frozen(self):
        """Stops the server (it keeps accepting connections but answers nothing), then lets
        it go on."""
        self.proc.send_signal(signal.SIGSTOP)
        try:
            yield
        finally:
            self.proc.send_signal(signal.SIGCONT)

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.kill()


class SessionBus:
    """A private session bus, so that GTK neither finds the user's nor starts its own."""

    def __enter__(self):
        out = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            check=True, capture_output=True, text=True).stdout.split("\n")
        self.address, self.pid = out[0].strip(), int(out[1])
        return self

    def __exit__(self, *exc):
        with contextlib.suppress(ProcessLookupError):
            os.kill(self.pid, signal.SIGTERM)


@contextlib.contextmanager
def desktop():
    """An X display and a session bus; yields the environment for programs to run in it."""
    with Xvfb() as x, SessionBus() as bus:
        env = dict(os.environ, DISPLAY=x.display, DBUS_SESSION_BUS_ADDRESS=bus.address,
                   NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SETUPKIT_FRONTEND", None)
        yield x, env


def x_client(argv, env, timeout=20, attempts=5):
    """Runs an X client, again when a busy Xvfb refused its connection (it happens under load)."""
    for _ in range(attempts):
        r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)
        if not re.search(r"(Can't open|unable to open) (display|X server)", r.stderr):
            return r
        time.sleep(0.05)
    return r


def xdotool(env, *args):
    return x_client(["xdotool", *args], env)


def find_window(env, title, timeout=10):
    """The id of the visible window named exactly `title`, or None."""
    pattern = "^" + re.escape(title) + "$"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        r = xdotool(env, "search", "--onlyvisible", "--name", pattern)
        ids = r.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.05)
    return None


def press(env, window, key):
    """Focuses the window and types a key (GTK ignores keys sent to an unfocused window)."""
    xdotool(env, "windowfocus", "--sync", window, "key", key)


def geometry(env, window):
    """(x, y, width, height) of the window."""
    out = xdotool(env, "getwindowgeometry", "--shell", window).stdout
    v = dict(line.split("=", 1) for line in out.split())
    return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])


def screenshot(env, path):
    r = x_client(["import", "-window", "root", path], env)
    if r.returncode != 0:
        raise RuntimeError(f"screenshot failed: {r.stderr}")


class Pty:
    """A program run with a pseudo-terminal as its controlling terminal. stdin is /dev/null
    and stdout/stderr are pipes, so whatever reaches the terminal came through /dev/tty.
    `typed_ahead` is waiting on the terminal, as if typed, before the program starts; the
    terminal is `columns` wide."""

    def __init__(self, argv, env, raw=False, typed_ahead=b"", columns=80):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        if raw:
            import tty
            tty.setraw(slave)
        os.write(self.master, typed_ahead)
        self.modes = termios.tcgetattr(slave)
        self.slave = slave
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()

        def take_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=self.out,
                                     stderr=self.err, preexec_fn=take_terminal)
        self.seen = b""

    def read_until(self, text, timeout=10):
        """Reads the terminal until `text` shows; returns everything read so far."""
        deadline = time.monotonic() + timeout
        while text.encode() not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"{text!r} not seen; terminal had {self.seen!r}")
            import select
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.seen += os.read(self.master, 4096)
                except OSError:  # the child closed the terminal
                    break
        return self.seen.decode(errors="replace")

    def write(self, data):
        os.write(self.master, data.encode() if isinstance(data, str) else data)

    def finish(self, timeout=10):
        """Waits for the program; returns (exit code, stdout, stderr)."""
        code = self.proc.wait(timeout)
        self.out.seek(0)
        self.err.seek(0)
        return code, self.out.read().decode(), self.err.read().decode()

    def stopped(self):
        """Stops the program and returns once it is stopped; let it go on with resume()."""
        self.proc.send_signal(signal.SIGSTOP)
        while True:
            with open(f"/proc/{self.proc.pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "T":
                    return
            time.sleep(0.01)

    def resume(self):
        self.proc.send_signal(signal.SIGCONT)

    def terminal_modes(self):
        return termios.tcgetattr(self.slave)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)
        self.out.close()
        self.err.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
