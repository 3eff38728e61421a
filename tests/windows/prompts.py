#!/usr/bin/env python3
"""The prompt programs of the Windows build under Wine, with Wine's own MessageBoxA on a private
Xvfb display: the answers and exit codes, a screenshot of each box, a program whose DRENLIB.dll is
missing, and (group "shutdown", in a Wine prefix of its own) the shutdown request reaching the
Wine session only after Yes and no sooner than three seconds after it.

Group "languages": continue-prompt with the sample catalog in a German and a Japanese session
(LANG with a locale generated under SK_LOCALES): the box in the user's language, and a
screenshot of each.

Usage: prompts.py boxes|shutdown|languages. Needs SK_BIN (build/win32/bin), SK_TESTS_BIN (the test
programs: witness.exe) and, for "boxes", WINEPREFIX of the test run (run-tests)."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import desktop  # noqa: E402

BIN = os.environ["SK_BIN"]
TESTS_BIN = os.environ.get("SK_TESTS_BIN", "")
ARTEFACTS = os.environ.get("SK_ARTEFACTS", tempfile.gettempdir())

# The fixture catalog, UTF-8 like every catalog file: the box must show "é" (DRENLIB.dll hands it
# over in the ANSI code page).
TITLE = "Fixture Setup"
FIXTURE = {
    "INSNOTE": [TITLE, "Notice: the café is open.", "Second paragraph,\\nwith a line break."],
    "DSMSG": [TITLE, "Part one.", "Part two.", "Part three.", "Part four: continue?",
              "Part five, after three line feeds."],
    "INSSD": [TITLE, "Shutdown one.", "Shutdown two.", "Shut down now?"],
}


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def write_catalog(directory):
    for module, texts in FIXTURE.items():
        with open(os.path.join(directory, module + ".cat"), "w", encoding="utf-8") as f:
            for number, text in enumerate(texts, start=1601):
                f.write(f"{number} {text}\n")


class WineDesktop(unittest.TestCase):
    """An Xvfb display and a fixture catalog; programs started here are ended by tearDown."""

    def setUp(self):
        self.stack = contextlib.ExitStack()
        self.addCleanup(self.stack.close)
        self.procs = []
        self.addCleanup(self.end_all)
        x = self.stack.enter_context(desktop.Xvfb())
        catalog = self.stack.enter_context(tempfile.TemporaryDirectory())
        write_catalog(catalog)
        self.env = dict(os.environ, DISPLAY=x.display, DRENLIB_CATALOG=windows_path(catalog))
        self.env.pop("WAYLAND_DISPLAY", None)

    def end_all(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    def start(self, exe, env=None):
        # No pipes: the session's own processes (explorer.exe and others), started by the
        # first program, inherit them and would hold them open long after it ended.
        err = tempfile.TemporaryFile(mode="w+")
        self.stack.callback(err.close)
        p = subprocess.Popen(["wine", exe], env=env or self.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=err)
        p.stderr_file = err
        self.procs.append(p)
        return p

    def box(self, p, title=TITLE):
        w = desktop.find_window(self.env, title, timeout=30)
        if w is None:
            p.kill()
            self.fail(f"no box titled {title!r}; stderr: {self.finish(p)[1]}")
        return w

    def answer(self, p, window, key):
        """Types key into the box until the program ends: in a new session the first box can
        come up before it takes the focus, and a key typed then is lost."""
        for _ in range(10):
            desktop.press(self.env, window, key)
            with contextlib.suppress(subprocess.TimeoutExpired):
                p.wait(2)
                return
        self.fail(f"the box did not take {key}")

    def finish(self, p, timeout=30):
        """Waits for the program; returns its exit code and what it wrote on stderr."""
        p.wait(timeout)
        p.stderr_file.seek(0)
        return p.returncode, p.stderr_file.read()


def restart_wineserver(env, session=False):
    """Ends every process of the prefix and starts its persistent server again. The session's
    desktop process keeps the display it was started with (none, for the prefix's creation):
    a session of this test's own gets it on this test's display. With session, the session's
    processes are started at once, with no output of ours to hold for the tests that follow."""
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL}
    subprocess.run(["wineserver", "-k"], env=env, **quiet)
    subprocess.run(["wineserver", "-w"], env=env, **quiet)
    subprocess.run(["wineserver", "-p"], env=env, check=True, **quiet)
    if session:
        subprocess.run(["wineboot"], env=env, check=True, **quiet)


class Boxes(WineDesktop):
    @classmethod
    def setUpClass(cls):
        restart_wineserver(os.environ)

    @classmethod
    def tearDownClass(cls):
        restart_wineserver(os.environ, session=True)  # no desktop on a display that is gone

    def test_keys_answer_and_exit_codes(self):
        cases = [  # program, key, exit code, screenshot name
            ("notice-prompt", "Return", 0, "wine-notice-prompt"),
            ("notice-prompt", "Escape", 0, None),
            ("continue-prompt", "Return", 0, "wine-continue-prompt"),
            ("continue-prompt", "n", 1, None),
            ("continue-prompt", "Escape", 1, None),
            ("shutdown-prompt", "n", 0, "wine-shutdown-prompt"),  # Yes: in its own prefix
            ("shutdown-prompt", "Escape", 0, None),
        ]
        for program, key, expected, shot in cases:
            with self.subTest(program=program, key=key):
                p = self.start(os.path.join(BIN, program + ".exe"))
                w = self.box(p)
                if shot:
                    time.sleep(0.3)  # let the box paint
                    desktop.screenshot(self.env, os.path.join(ARTEFACTS, shot + ".png"))
                self.answer(p, w, key)
                code, err = self.finish(p)
                self.assertEqual(code, expected, err)
                self.assertNotIn(f"{program}: ", err, "the fixture catalog holds every text")

    def test_unattended_answers_show_no_box(self):
        # No key is ever pressed: a box shown would hold the program until finish() gives up.
        said = '"Fixture Setup": '
        cases = [  # program, SETUPKIT_ANSWER, exit code, the one line on stderr
            ("continue-prompt", "yes", 0,
             said + "answered Yes without showing the box (SETUPKIT_ANSWER=yes)"),
            ("continue-prompt", "No", 1,
             said + "answered No without showing the box (SETUPKIT_ANSWER=No)"),
            ("continue-prompt", "maybe", 1,
             said + "not shown and taken as No: SETUPKIT_ANSWER=maybe is neither yes nor no"),
            ("notice-prompt", "no", 0,
             said + "answered OK without showing the box (SETUPKIT_ANSWER=no)"),
            ("shutdown-prompt", "no", 0,  # Yes: in its own prefix
             said + "answered No without showing the box (SETUPKIT_ANSWER=no)"),
            ("shutdown-prompt", "1", 0,
             said + "not shown and taken as No: SETUPKIT_ANSWER=1 is neither yes nor no"),
        ]
        for program, value, expected, line in cases:
            with self.subTest(program=program, value=value):
                p = self.start(os.path.join(BIN, program + ".exe"),
                               dict(self.env, SETUPKIT_ANSWER=value))
                code, err = self.finish(p)
                self.assertEqual(code, expected, err)
                self.assertEqual(err, f"{program}: {line}\n")

    def test_timeout_closes_the_box(self):
        cases = [  # program, exit code, how stderr says it
            ("continue-prompt", 1, "taken as No"),
            ("notice-prompt", 0, "taken as OK"),
            ("shutdown-prompt", 0, "taken as No"),  # and so no request
        ]
        for program, expected, taken in cases:
            with self.subTest(program=program):
                started = time.monotonic()
                p = self.start(os.path.join(BIN, program + ".exe"),
                               dict(self.env, SETUPKIT_TIMEOUT="2"))
                self.box(p)
                code, err = self.finish(p)
                self.assertGreaterEqual(time.monotonic() - started, 2.0)
                self.assertEqual(code, expected, err)
                self.assertEqual(err, f'{program}: "Fixture Setup": closed unanswered after 2 '
                                      f"seconds (SETUPKIT_TIMEOUT), {taken}\n")
                self.assertIsNone(desktop.find_window(self.env, TITLE, timeout=1),
                                  "the box outlived its time-out")

    def test_bad_timeout_is_said_and_the_box_waits(self):
        p = self.start(os.path.join(BIN, "continue-prompt.exe"),
                       dict(self.env, SETUPKIT_TIMEOUT="2s"))
        w = self.box(p)
        time.sleep(3)
        self.assertIsNone(p.poll(), "the box closed without a valid time-out")
        self.answer(p, w, "Return")
        code, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, 'continue-prompt: SETUPKIT_TIMEOUT: "2s" is not a whole number of '
                              "seconds; prompts wait without a time-out\n")

    def test_without_the_catalog_dll_nothing_starts(self):
        with tempfile.TemporaryDirectory() as alone:
            exe = os.path.join(alone, "continue-prompt.exe")
            shutil.copy(os.path.join(BIN, "continue-prompt.exe"), exe)
            p = self.start(exe)
            code, _ = self.finish(p)
            self.assertNotEqual(code, 0)
            self.assertNotEqual(code, 1, "1 is the program's own No")
            self.assertIsNone(desktop.find_window(self.env, TITLE, timeout=1))


class Languages(WineDesktop):
    """The sample catalog beside the DLL, in the language Wine reports from LANG."""

    @classmethod
    def setUpClass(cls):
        # Wine draws Japanese boxes in "MS UI Gothic", which Linux lacks: name a font of the
        # system that has the characters instead (in the run's throwaway prefix).
        for font in ("MS UI Gothic", "MS Gothic"):
            subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements",
                            "/v", font, "/d", "IPAPGothic", "/f"],
                           check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        restart_wineserver(os.environ)

    @classmethod
    def tearDownClass(cls):
        restart_wineserver(os.environ, session=True)

    def test_the_box_speaks_the_users_language(self):
        # The title tells the language: the box is found by its translated title.
        for locale, title in [("de_DE", "Tulex-Setup"), ("ja_JP", "Tulex セットアップ")]:
            with self.subTest(locale=locale):
                env = dict(self.env, LANG=locale + ".UTF-8", LOCPATH=os.environ["SK_LOCALES"])
                for name in ("DRENLIB_CATALOG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"):
                    env.pop(name, None)
                p = self.start(os.path.join(BIN, "continue-prompt.exe"), env)
                w = self.box(p, title)
                time.sleep(0.3)  # let the box paint
                desktop.screenshot(self.env, os.path.join(ARTEFACTS, f"wine-{locale}.png"))
                self.answer(p, w, "Return")
                code, err = self.finish(p)
                self.assertEqual(code, 0, err)
                self.assertNotIn("continue-prompt: ", err, "the translation holds every text")


class Shutdown(WineDesktop):
    """shutdown-prompt's request, seen by a window of the session (witness.exe) that records
    the end-of-session messages. A prefix of its own: the request ends that Wine session."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="setupkit-wine-shutdown.")
        cls.prefix_env = dict(os.environ, WINEPREFIX=os.path.join(cls.root, "prefix"),
                              WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        cls.prefix_env.pop("DISPLAY", None)
        subprocess.run(["wineboot", "-i"], env=cls.prefix_env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=cls.prefix_env)  # the prefix is complete

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.prefix_env, stderr=subprocess.DEVNULL)
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        restart_wineserver(self.prefix_env)  # each test a session of its own on its display
        super().setUp()
        self.env.update(WINEPREFIX=self.prefix_env["WINEPREFIX"], WINEDEBUG="-all")
        self.log = os.path.join(self.root, f"witness-{self.id().rsplit('.', 1)[-1]}.log")
        witness_env = dict(self.env, SK_WITNESS_LOG=windows_path(self.log))
        self.witness = self.start(os.path.join(TESTS_BIN, "witness.exe"), witness_env)
        self.assertIsNotNone(desktop.find_window(self.env, "setupkit witness", timeout=30),
                             "the witness window did not appear")

    def recorded(self):
        with open(self.log) as f:
            return f.read().split()

    def test_no_ends_at_once_without_a_request(self):
        p = self.start(os.path.join(BIN, "shutdown-prompt.exe"))
        w = self.box(p)
        self.answer(p, w, "n")
        answered = time.monotonic()
        code, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertLess(time.monotonic() - answered, 2.5, "No must not wait")
        time.sleep(1)
        self.assertEqual(self.recorded(), ["ready"])
        self.assertIsNone(self.witness.poll(), "the session was ended")

    def test_yes_asks_after_three_seconds_and_the_session_hears_it(self):
        p = self.start(os.path.join(BIN, "shutdown-prompt.exe"))
        w = self.box(p)
        desktop.press(self.env, w, "Return")
        answered = time.monotonic()
        time.sleep(2.5)
        self.assertEqual(self.recorded(), ["ready"], "the request came before three seconds")
        code, err = self.finish(p)
        ended = time.monotonic() - answered
        self.assertEqual(code, 0, err)
        self.assertGreaterEqual(ended, 3.0)
        self.assertEqual(err, "shutdown-prompt: The system will be asked to shut down in 3 "
                              "seconds.\n")
        self.witness.wait(30)
        self.assertIn("WM_QUERYENDSESSION", self.recorded())
        self.assertEqual(self.recorded()[-2:], ["WM_ENDSESSION", "1"])

    def test_unattended_yes_asks_after_three_seconds(self):
        p = self.start(os.path.join(BIN, "shutdown-prompt.exe"),
                       dict(self.env, SETUPKIT_ANSWER="yes"))
        started = time.monotonic()
        time.sleep(2.5)
        self.assertEqual(self.recorded(), ["ready"], "the request came before three seconds")
        code, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertGreaterEqual(time.monotonic() - started, 3.0)
        self.assertEqual(err, 'shutdown-prompt: "Fixture Setup": answered Yes without showing the '
                              "box (SETUPKIT_ANSWER=yes)\n"
                              "shutdown-prompt: The system will be asked to shut down in 3 "
                              "seconds.\n")
        self.witness.wait(30)
        self.assertEqual(self.recorded()[-2:], ["WM_ENDSESSION", "1"])

    def test_unattended_no_makes_no_request(self):
        p = self.start(os.path.join(BIN, "shutdown-prompt.exe"),
                       dict(self.env, SETUPKIT_ANSWER="no"))
        code, err = self.finish(p)
        self.assertEqual(code, 0, err)
        time.sleep(1)
        self.assertEqual(self.recorded(), ["ready"])
        self.assertIsNone(self.witness.poll(), "the session was ended")


GROUPS = {"boxes": [Boxes], "shutdown": [Shutdown], "languages": [Languages]}

if __name__ == "__main__":
    if not desktop.have_xvfb():
        print("Xvfb, xdotool or ImageMagick missing: skipped")
        sys.exit(77)
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c)
                               for c in GROUPS[sys.argv[1]])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
