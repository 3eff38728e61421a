#!/usr/bin/python3
"""End-to-end runs of MessageBoxA's frontends, through a probe program and through the real
prompt programs with a fixture catalog: a GTK dialog under Xvfb driven by xdotool, the terminal
under a pseudo-terminal, and neither.

    e2e.py GROUP      GROUP: terminal | none | gtk | gtk-programs
Environment: SK_BIN (programs and messagebox-probe), SK_ARTEFACTS (screenshots go here).
Exit code 77 (skipped) only when Xvfb or xdotool is missing for a group that needs them."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# The desktop and terminal pieces the Python drivers share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import desktop  # noqa: E402

BIN = os.environ["SK_BIN"]
ARTEFACTS = os.environ.get("SK_ARTEFACTS", tempfile.gettempdir())
PROBE = os.path.join(BIN, "messagebox-probe")
PROGRAMS = ("notice-prompt", "continue-prompt", "shutdown-prompt")

YESNO, OK = "0x44", "0x40"
IDOK, IDYES, IDNO = 1, 6, 7

# The fixture catalog: markup, '&' and '%' must show as written, catalog line breaks kept.
TITLE = "Fixture <b>Setup</b> & 100%"
FIXTURE = {
    "INSNOTE": [TITLE, "Notice first paragraph &amp; <i>not italic</i>.",
                "Second paragraph,\\nwith a line break of its own."],
    "DSMSG": [TITLE, "Part one: %s %d.", "Part two.", "Part three.", "Part four: continue?",
              "Part five, after three line feeds."],
    "INSSD": [TITLE, "Shutdown one.", "Shutdown two.", "Shut down now?"],
}


# Why no box could be shown, when there is neither a display nor a terminal: the words Windows
# gives without a display.
NOT_SHOWN = "no display to show it on (SETUPKIT_ANSWER=yes or no answers it without one)\n"


def catalog_dir(tmp):
    for module, texts in FIXTURE.items():
        with open(os.path.join(tmp, module + ".cat"), "w") as f:
            for number, text in enumerate(texts, start=1601):
                f.write(f"{number} {text}\n")
    return tmp


# shutdown-prompt is only ever answered No here; should a Yes slip through all the same, its
# request goes to a bus that is not there instead of the real system's logind.
NO_SYSTEM_BUS = "unix:path=/nonexistent/setupkit-test-no-system-bus"


def plain_env(**extra):
    """No display, no forced frontend, no system bus."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SETUPKIT_FRONTEND")}
    env.update(DBUS_SYSTEM_BUS_ADDRESS=NO_SYSTEM_BUS, **extra)
    return env


def make_locales(directory, *names):
    """Compiles the named locales ("de_DE.UTF-8") into directory, for LOCPATH: the tests need no
    locale generated on the machine itself."""
    for name in names:
        source, charset = name.split(".")
        subprocess.run(["localedef", "-i", source, "-f", charset, os.path.join(directory, name)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return directory


def have_programs():
    return all(os.access(os.path.join(BIN, p), os.X_OK) for p in PROGRAMS)


class Terminal(unittest.TestCase):
    """The terminal frontend: everything on /dev/tty, nothing on stdin/stdout."""

    def run_probe(self, style, keys, *, raw=False, caption="Probe title",
                  text="first line\n\n\nafter three feeds", flags=(), env=None):
        argv = [PROBE, *flags, style, caption, text]
        with desktop.Pty(argv, env or plain_env(), raw=raw) as pty:
            before = pty.modes  # as set up, before the program ran
            prompts = []
            for key in keys:
                prompts.append(pty.read_until("] " if style == YESNO else "Enter to continue. "))
                pty.seen = b""
                pty.write(key)
            code, out, err = pty.finish()
            return code, out, err, prompts, before, pty.terminal_modes()

    def test_answers(self):
        cases = [  # style, keys typed, exit code (= answer)
            (OK, ["\r"], IDOK),
            (OK, ["\x04"], IDOK),            # end of input still dismisses an OK box
            (YESNO, ["\r"], IDYES),           # Enter is the default, Yes
            (YESNO, ["yes\r"], IDYES),
            (YESNO, ["n\r"], IDNO),
            (YESNO, ["NO\r"], IDNO),
            (YESNO, ["maybe\r", "y\r"], IDYES),  # unclear: asked again
            (YESNO, ["\x04"], IDNO),          # end of input
            (YESNO, ["\x03"], IDNO),          # Ctrl-C: SIGINT ends the prompt, not the program
            (YESNO, ["\x1c"], IDNO),          # Ctrl-\: SIGQUIT likewise
        ]
        for style, keys, expected in cases:
            with self.subTest(style=style, keys=keys):
                code, out, err, prompts, _, _ = self.run_probe(style, keys)
                self.assertEqual(code, expected, err)
                self.assertEqual(out, f"answer={expected}\n")  # stdout carries no dialog
                self.assertEqual(err, "")
                if len(keys) > 1:
                    self.assertIn("Please answer yes or no", prompts[1])

    def test_shows_caption_and_body_with_its_line_breaks(self):
        _, _, _, prompts, _, _ = self.run_probe(YESNO, ["n\r"], text="a <b>&</b> 100%\n\n\nz")
        self.assertIn("Probe title\r\n===========\r\n\r\na <b>&</b> 100%\r\n\r\n\r\nz\r\n\r\n"
                      "Yes or no? [Y/n] ", prompts[0])
        _, _, _, prompts, _, _ = self.run_probe(OK, ["\r"], flags=["--null-text"], caption="")
        self.assertEqual(prompts[0], "\r\n\r\n\r\nPress Enter to continue. ")

    def test_raw_terminal_is_used_and_restored(self):
        for keys, expected in ((["n\r"], IDNO), (["\x03"], IDNO), (["\x1c"], IDNO),
                               (["\r"], IDYES)):
            with self.subTest(keys=keys):
                code, _, _, _, before, after = self.run_probe(YESNO, keys, raw=True)
                self.assertEqual(code, expected)
                self.assertEqual(after, before)

    def test_signals_from_outside_and_hangup(self):
        for signo in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signo), \
                    desktop.Pty([PROBE, YESNO, "t", "b"], plain_env(), raw=True) as pty:
                pty.read_until("[Y/n] ")
                pty.proc.send_signal(signo)
                code, out, _ = pty.finish()
                self.assertEqual((code, out), (IDNO, "answer=7\n"))
                self.assertEqual(pty.terminal_modes(), pty.modes)
        with desktop.Pty([PROBE, YESNO, "t", "b"], plain_env()) as pty:
            pty.read_until("[Y/n] ")
            os.close(pty.master)  # the terminal goes away
            pty.master = os.open("/dev/null", os.O_RDONLY)
            code, out, _ = pty.finish()
            self.assertEqual((code, out), (IDNO, "answer=7\n"))

    def test_only_input_typed_after_the_question_answers(self):
        # Keys waiting on the terminal before the program starts are dropped, in line mode and
        # in raw mode alike; so is whatever came with an unclear reply before the question is
        # asked again.
        for raw in (False, True):
            for typed_ahead in (b"\n", b"y\n", b"\r"):
                with self.subTest(raw=raw, typed_ahead=typed_ahead), \
                        desktop.Pty([PROBE, YESNO, "t", "b"], plain_env(), raw=raw,
                                    typed_ahead=typed_ahead) as pty:
                    pty.read_until("[Y/n] ")
                    pty.write("n\r")
                    code, out, _ = pty.finish()
                    self.assertEqual((code, out), (IDNO, "answer=7\n"))
        with desktop.Pty([PROBE, YESNO, "t", "b"], plain_env()) as pty:
            pty.read_until("[Y/n] ")
            pty.stopped()  # both lines reach the terminal before the program reads the first
            pty.write("maybe\ry\r")
            pty.resume()
            pty.read_until("Please answer yes or no [Y/n] ")
            pty.write("n\r")
            code, _, _ = pty.finish()
            self.assertEqual(code, IDNO)

    def test_text_cannot_drive_the_terminal(self):
        # C1 controls, raw (9B) or as UTF-8 (C2 9B), never reach the terminal; ESC and BEL are
        # shown as '?'; Windows-1252 text shows as UTF-8 on a UTF-8 terminal, as ASCII with '?'
        # on any other.
        text = b"a\xc2\x9b" b"31m b\x9b c\x1b[2J\x07 caf\xe9 \xc3\xa9t\xc3\xa9"
        cases = [  # LANG, what the terminal shows
            ("C.UTF-8", "a?31m b\u203a c?[2J? caf\u00e9 \u00e9t\u00e9"),
            ("POSIX", "a?31m b? c?[2J? caf? ?t?"),
        ]
        for lang, shown in cases:
            with self.subTest(lang=lang):
                env = plain_env(LANG=lang)
                env.pop("LC_ALL", None)
                env.pop("LC_CTYPE", None)
                with desktop.Pty([PROBE, YESNO, b"cap\x9b", text], env) as pty:
                    pty.read_until("[Y/n] ")
                    pty.write("n\r")
                    code, _, _ = pty.finish()
                    seen = pty.seen
                self.assertEqual(code, IDNO)
                self.assertIn(shown.encode(), seen)
                for raw in (b"\x9b", b"\x1b", b"\x07"):
                    self.assertNotIn(raw, seen)

    def test_wraps_at_words_to_the_terminal_width(self):
        text = "Setup will now continue the installation of the product on this computer?"
        for columns, lines in ((40, ["Setup will now continue the installation",
                                     "of the product on this computer?"]),
                               (0, [text])):  # a terminal that gives no width: 80
            with self.subTest(columns=columns), \
                    desktop.Pty([PROBE, YESNO, "\u5b89\u88c5\u7a0b\u5e8f e\u0301", text],
                                plain_env(LANG="C.UTF-8"), columns=columns) as pty:
                shown = pty.read_until("[Y/n] ")
                pty.write("n\r")
                self.assertEqual(pty.finish()[0], IDNO)
                self.assertIn("\r\n".join(lines) + "\r\n\r\n", shown)
                # 10 columns: four wide characters, a space, e and its combining accent
                self.assertIn("\u5b89\u88c5\u7a0b\u5e8f e\u0301\r\n==========\r\n", shown)

    def test_time_out_closes_the_prompt(self):
        cases = [  # style, answer, note on the terminal, how stderr says it
            (YESNO, IDNO, "Without an answer within 1 s, this counts as No.", "taken as No"),
            (OK, IDOK, "This closes by itself after 1 s.", "taken as OK"),
        ]
        for style, expected, note, taken in cases:
            with self.subTest(style=style), \
                    desktop.Pty([PROBE, style, "t", "b"], plain_env(SETUPKIT_TIMEOUT="1")) as pty:
                started = time.monotonic()
                shown = pty.read_until(note)
                code, out, err = pty.finish()
                self.assertGreaterEqual(time.monotonic() - started, 0.9)
                self.assertEqual((code, out), (expected, f"answer={expected}\n"))
                self.assertEqual(err, f'messagebox-probe: "t": closed unanswered after 1 second '
                                      f"(SETUPKIT_TIMEOUT), {taken}\n")
                self.assertIn(f"b\r\n\r\n{note}\r\n", shown)
        # An answer in time is the answer; a bad value is said and waits as long as it takes.
        for value, err in (("5", ""), ("-1", 'messagebox-probe: SETUPKIT_TIMEOUT: "-1" is not a '
                                             "whole number of seconds; prompts wait without a "
                                             "time-out\n")):
            with self.subTest(value=value), \
                    desktop.Pty([PROBE, YESNO, "t", "b"], plain_env(SETUPKIT_TIMEOUT=value)) as pty:
                pty.read_until("[Y/n] ")
                time.sleep(1.5)
                pty.write("y\r")
                self.assertEqual(pty.finish(), (IDYES, "answer=6\n", err))

    def test_speaks_the_locale_language(self):
        # German from the kit's own catalog (share/locale beside bin/), the locale's own answers
        # accepted besides y/n, and LANGUAGE's order honoured as gettext does.
        with tempfile.TemporaryDirectory() as locales:
            make_locales(locales, "de_DE.UTF-8")
            german = plain_env(LOCPATH=locales, LANG="de_DE.UTF-8", LC_ALL="")
            cases = [  # style, environment, keys, answer, prompts expected in order
                (YESNO, german, ["ja\r"], IDYES, ["Ja oder nein? [J/n] "]),
                (YESNO, german, ["j\r"], IDYES, ["Ja oder nein? [J/n] "]),
                (YESNO, german, ["Nein\r"], IDNO, ["Ja oder nein? [J/n] "]),
                (YESNO, german, ["no\r"], IDNO, ["Ja oder nein? [J/n] "]),
                (YESNO, german, ["jein\r", "n\r"], IDNO,
                 ["Ja oder nein? [J/n] ", "Bitte mit ja oder nein antworten [J/n] "]),
                (OK, german, ["\r"], IDOK, ["Zum Fortfahren die Eingabetaste dr\u00fccken. "]),
                (YESNO, dict(german, LANGUAGE="fr:de"), ["n\r"], IDNO, ["Oui ou non ? [O/n] "]),
                # the locale not installed: the original words, as gettext gives them
                (YESNO, plain_env(LANG="de_DE.UTF-8", LOCPATH=locales + "/none"), ["ja\r", "n\r"],
                 IDNO, ["Yes or no? [Y/n] ", "Please answer yes or no [Y/n] "]),
            ]
            for style, env, keys, expected, prompts in cases:
                with self.subTest(keys=keys, prompts=prompts), \
                        desktop.Pty([PROBE, style, "t", "b"], env) as pty:
                    for key, prompt in zip(keys, prompts):
                        pty.read_until(prompt)
                        pty.seen = b""
                        pty.write(key)
                    code, _, err = pty.finish()
                    self.assertEqual((code, err), (expected, ""))
            with desktop.Pty([PROBE, YESNO, "t", "b"], dict(german, SETUPKIT_TIMEOUT="1")) as pty:
                pty.read_until("Ohne Antwort innerhalb von 1 s gilt dies als Nein.\r\n")
                self.assertEqual(pty.finish()[0], IDNO)

    def test_forced_terminal_on_a_desktop(self):
        # DISPLAY names a server that is not there: forcing tty never tries it.
        env = plain_env(DISPLAY=":7999", SETUPKIT_FRONTEND="tty")
        code, _, err, _, _, _ = self.run_probe(YESNO, ["\r"], env=env)
        self.assertEqual((code, err), (IDYES, ""))

    @unittest.skipUnless(have_programs(), "prompt programs not built")
    def test_programs(self):
        cases = [  # program, keys, exit code
            ("notice-prompt", ["\r"], 0),
            ("notice-prompt", ["\x03"], 0),
            ("continue-prompt", ["\r"], 0),
            ("continue-prompt", ["n\r"], 1),
            ("continue-prompt", ["\x04"], 1),
            ("continue-prompt", ["\x03"], 1),
            ("shutdown-prompt", ["n\r"], 0),   # never Yes here: that would power off
            ("shutdown-prompt", ["\x03"], 0),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            env = plain_env(DRENLIB_CATALOG=catalog_dir(tmp))
            for program, keys, expected in cases:
                with self.subTest(program=program, keys=keys):
                    with desktop.Pty([os.path.join(BIN, program)], env) as pty:
                        shown = pty.read_until("] " if program != "notice-prompt" else
                                               "Enter to continue. ")
                        pty.write(keys[0])
                        code, out, err = pty.finish()
                    self.assertEqual(code, expected, err)
                    self.assertEqual(out, "")
                    self.assertIn(TITLE + "\r\n", shown)
        self.assertIn("Part four: continue?\r\n\r\n\r\nPart five", self._continue_text(env))

    @unittest.skipUnless(have_programs(), "prompt programs not built")
    def test_continue_prompt_ignores_what_was_typed_before_it_asked(self):
        # An Enter left over from an earlier prompt is no Yes; the one typed after it is.
        with tempfile.TemporaryDirectory() as tmp:
            env = plain_env(DRENLIB_CATALOG=catalog_dir(tmp))
            for typed_ahead, keys, expected in ((b"\n", "n\r", 1), (b"y\n", "n\r", 1),
                                                (b"n\n", "\r", 0)):
                with self.subTest(typed_ahead=typed_ahead, keys=keys), \
                        desktop.Pty([os.path.join(BIN, "continue-prompt")], env,
                                    typed_ahead=typed_ahead) as pty:
                    pty.read_until("] ")
                    pty.write(keys)
                    self.assertEqual(pty.finish()[0], expected)

    def _continue_text(self, env):
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(env, DRENLIB_CATALOG=catalog_dir(tmp))
            with desktop.Pty([os.path.join(BIN, "continue-prompt")], env) as pty:
                shown = pty.read_until("] ")
                pty.write("n\r")
                pty.finish()
                return shown


class NoFrontend(unittest.TestCase):
    """Neither display nor terminal: no box, answer 0, a message on stderr."""

    def run_detached(self, argv, **extra):
        r = subprocess.run(argv, env=plain_env(**extra), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, start_new_session=True, timeout=20)
        return r.returncode, r.stdout, r.stderr

    def test_probe(self):
        cases = [  # forced frontend, exit code, text on stderr
            (None, 0, 'messagebox-probe: cannot show the message box "t": ' + NOT_SHOWN),
            ("none", 0, 'messagebox-probe: cannot show the message box "t": '
                        "SETUPKIT_FRONTEND=none\n"),
            ("tty", 0, "messagebox-probe: SETUPKIT_FRONTEND=tty: cannot show the message box: "
                       "no terminal: /dev/tty: no such device\n"),
            ("gtk", 0, "messagebox-probe: SETUPKIT_FRONTEND=gtk: cannot show the message box: "
                       "no display"),
        ]
        for forced, expected, note in cases:
            with self.subTest(forced=forced):
                extra = {"SETUPKIT_FRONTEND": forced} if forced else {}
                code, out, err = self.run_detached([PROBE, YESNO, "t", "b"], **extra)
                self.assertEqual((code, out), (expected, "answer=0\n"))
                self.assertIn(note, err)
                self.assertEqual(err.count(note), 1, err)

    def test_quoted_text_cannot_drive_the_terminal(self):
        # The caption on stderr goes through the same rules as the box: ESC, C1 controls as
        # UTF-8 (C2 9B) shown as '?'; a lone 9B read as Windows-1252; ASCII where the locale is
        # not UTF-8. The forced name is outside text too.
        caption = b"t\x1b[31m\xc2\x9b\x9bz"
        cases = [  # locale, forced frontend, what stderr must show
            ("C.UTF-8", "none", '"t?[31m?\u203az"'),
            ("C", "none", '"t?[31m??z"'),
            ("C.UTF-8", None, '"t?[31m?\u203az"'),
            ("C.UTF-8", "\x1b]2;x\x07", "SETUPKIT_FRONTEND=?]2;x? is not one of"),
        ]
        for lang, forced, shown in cases:
            with self.subTest(lang=lang, forced=forced):
                env = plain_env(LANG=lang, SETUPKIT_FRONTEND=forced or "")
                env.pop("LC_ALL", None)
                env.pop("LC_CTYPE", None)
                r = subprocess.run([PROBE, YESNO, caption, b"b"], env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   start_new_session=True, timeout=20)
                self.assertEqual(r.returncode, 0)
                self.assertIn(shown.encode(), r.stderr)
                for raw in (b"\x1b", b"\x07", b"\xc2\x9b"):
                    self.assertNotIn(raw, r.stderr)

    @unittest.skipUnless(have_programs(), "prompt programs not built")
    def test_unattended_programs_show_nothing(self):
        said = '"' + TITLE + '": '
        cases = [  # program, SETUPKIT_ANSWER, exit code, line on stderr
            ("continue-prompt", "yes", 0,
             said + "answered Yes without showing the box (SETUPKIT_ANSWER=yes)"),
            ("continue-prompt", "no", 1,
             said + "answered No without showing the box (SETUPKIT_ANSWER=no)"),
            ("continue-prompt", "Yes please", 1,
             said + "not shown and taken as No: SETUPKIT_ANSWER=Yes please is neither yes nor "
                    "no"),
            ("notice-prompt", "no", 0,
             said + "answered OK without showing the box (SETUPKIT_ANSWER=no)"),
            ("shutdown-prompt", "no", 0,  # yes: tests/prompt/shutdown, with a stand-in logind
             said + "answered No without showing the box (SETUPKIT_ANSWER=no)"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            catalog_dir(tmp)
            for program, value, expected, line in cases:
                with self.subTest(program=program, value=value):
                    # A terminal there, and a forced one: nothing reaches it all the same.
                    env = plain_env(DRENLIB_CATALOG=tmp, SETUPKIT_ANSWER=value,
                                    SETUPKIT_FRONTEND="tty")
                    with desktop.Pty([os.path.join(BIN, program)], env) as pty:
                        code, out, err = pty.finish()
                        time.sleep(0.1)
                        pty.read_until("", timeout=0.1)
                        self.assertEqual(pty.seen, b"")
                    self.assertEqual((code, out, err), (expected, "", f"{program}: {line}\n"))

    def test_unsupported_style_and_null_text(self):
        code, _, err = self.run_detached([PROBE, "0x3", "t", "b"])
        self.assertEqual(code, 0)
        self.assertEqual(err, "messagebox-probe: message box style 0x3 has buttons we do not offer\n")
        code, out, _ = self.run_detached([PROBE, "--null-text", "--null-caption", YESNO, "", ""])
        self.assertEqual((code, out), (0, "answer=0\n"))

    @unittest.skipUnless(have_programs(), "prompt programs not built")
    def test_programs(self):
        with tempfile.TemporaryDirectory() as tmp:
            for program, expected in zip(PROGRAMS, (0, 1, 0)):
                with self.subTest(program=program):
                    code, _, err = self.run_detached([os.path.join(BIN, program)],
                                                     DRENLIB_CATALOG=catalog_dir(tmp))
                    self.assertEqual(code, expected, err)
                    # The line the Windows build gives without a display (tests/windows).
                    self.assertEqual(err, f'{program}: cannot show the message box '
                                          f'"{FIXTURE["INSNOTE"][0]}": {NOT_SHOWN}')


class DialogCase(unittest.TestCase):
    """Shared steps for the GTK groups: one Xvfb and session bus per test."""

    def setUp(self):
        self.stack = __import__("contextlib").ExitStack()
        self.x, self.env = self.stack.enter_context(desktop.desktop())
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = NO_SYSTEM_BUS
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.stack.close()

    def start(self, argv, env=None):
        p = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             start_new_session=True)
        self.procs.append(p)
        return p

    def finish(self, p, timeout=15):
        out, err = p.communicate(timeout=timeout)
        return p.returncode, out, err

    def dialog(self, title, proc):
        w = desktop.find_window(self.env, title)
        if w is None:
            code = proc.poll()
            if code is None:
                proc.kill()
            out, err = proc.communicate()
            self.fail(f"no window titled {title!r}; program exit {code}, out {out!r}, err {err!r}")
        return w

    def shot(self, name):
        time.sleep(0.5)  # mapped is not yet painted
        path = os.path.join(ARTEFACTS, name + ".png")
        desktop.screenshot(self.env, path)
        return path

    def assert_centred(self, window):
        x, y, w, h = desktop.geometry(self.env, window)
        self.assertLessEqual(abs(x + w / 2 - 512), 2, (x, y, w, h))
        self.assertLessEqual(abs(y + h / 2 - 384), 2, (x, y, w, h))

    def answer(self, argv, title, key, shot=None):
        """Runs a program, checks its dialog (found by its exact title) is centred, screenshots
        it and answers with a key: (exit code, stdout, stderr)."""
        p = self.start(argv)
        w = self.dialog(title, p)
        self.assert_centred(w)
        if shot:
            self.shot(shot)
        desktop.press(self.env, w, key)
        return self.finish(p)

    def kill_display_under(self, argv, title):
        """Runs a program on a display of its own and kills the display under its dialog."""
        with desktop.Xvfb() as x:
            env = dict(self.env, DISPLAY=x.display)
            p = self.start(argv, env)
            self.assertIsNotNone(desktop.find_window(env, title), f"no window titled {title!r}")
            x.kill()
            return self.finish(p)


class Gtk(DialogCase):
    """The GTK frontend through the probe."""

    def test_keys_answer(self):
        cases = [  # style, key, answer, screenshot name
            (YESNO, "Return", IDYES, "probe-yesno"),
            (YESNO, "Escape", IDNO, None),
            (OK, "Return", IDOK, "probe-ok"),
            (OK, "Escape", IDOK, None),
        ]
        for style, key, expected, name in cases:
            with self.subTest(style=style, key=key):
                title = f"Probe {style} {key}"
                body = "Line one.\nLine two, <b>not bold</b> & 100% %s.\n\n\nAfter three feeds."
                code, out, err = self.answer([PROBE, style, title, body], title, key, name)
                self.assertEqual((code, out, err), (expected, f"answer={expected}\n", ""))

    def test_default_button_holds_the_focus(self):
        # Space presses the focused button: Yes (or OK) when the box opens, on the short and on
        # the scrolling layout alike. Left moves the focus to No.
        long_body = "\n".join(f"Line {i} of a long body." for i in range(200))
        cases = [  # style, body, keys, answer
            (YESNO, "Short body.", ["space"], IDYES),
            (YESNO, long_body, ["space"], IDYES),
            (OK, "Short body.", ["space"], IDOK),
            (OK, long_body, ["space"], IDOK),
            (YESNO, "Short body.", ["Left", "space"], IDNO),
        ]
        for style, body, keys, expected in cases:
            with self.subTest(style=style, long=len(body) > 100, keys=keys):
                title = f"Focus {style} {len(body)} {len(keys)}"
                p = self.start([PROBE, style, title, body])
                w = self.dialog(title, p)
                for key in keys:
                    desktop.press(self.env, w, key)
                code, out, err = self.finish(p)
                self.assertEqual((code, out, err), (expected, f"answer={expected}\n", ""))

    def test_glib_messages_take_the_kits_form(self):
        # What GLib and GTK say reaches stderr as one line under the program's name, or not at
        # all when it says nothing to the user.
        cases = [  # environment, stderr
            ({"LANG": "xx_XX.UTF-8"},
             "messagebox-probe: the locale the environment asks for (LANG=xx_XX.UTF-8) is not "
             "installed here: the dialog's own words stay in English\n"),
            ({"GTK_MODULES": "sk-no-such-module"}, ""),  # a GTK note, not for the user
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                env = dict(self.env, **extra)
                for name in ("LC_ALL", "LC_MESSAGES", "LC_CTYPE"):
                    env.pop(name, None)
                p = self.start([PROBE, YESNO, "GLib messages", "body"], env)
                desktop.press(self.env, self.dialog("GLib messages", p), "Escape")
                code, _, err = self.finish(p)
                self.assertEqual((code, err), (IDNO, expected))

    def test_time_out_closes_the_box(self):
        # Nobody answers: the box closes itself after SETUPKIT_TIMEOUT seconds, counting down
        # on the button the time-out stands for, and the answer is not Yes.
        cases = [  # style, answer, stderr ends with
            (YESNO, IDNO, "closed unanswered after 2 seconds (SETUPKIT_TIMEOUT), taken as No\n"),
            (OK, IDOK, "closed unanswered after 2 seconds (SETUPKIT_TIMEOUT), taken as OK\n"),
        ]
        for style, expected, note in cases:
            with self.subTest(style=style):
                title = f"Time-out {style}"
                started = time.monotonic()
                p = self.start([PROBE, style, title, "body"], dict(self.env, SETUPKIT_TIMEOUT="2"))
                self.dialog(title, p)
                if style == YESNO:
                    self.shot("probe-timeout")
                code, out, err = self.finish(p)
                took = time.monotonic() - started
                self.assertEqual((code, out), (expected, f"answer={expected}\n"), err)
                self.assertEqual(err, f'messagebox-probe: "{title}": {note}')
                self.assertTrue(2 <= took < 8, took)

    def test_time_out_answered_in_time_or_none(self):
        # Answered before its time-out, a box answers as usual; a bad value is said once (by
        # the program: the dialog is given the number, not the variable) and sets none.
        cases = [  # SETUPKIT_TIMEOUT, stderr
            ("30", ""),
            ("soon", 'messagebox-probe: SETUPKIT_TIMEOUT: "soon" is not a whole number of seconds;'
                     " prompts wait without a time-out\n"),
        ]
        for value, expected in cases:
            with self.subTest(value=value):
                p = self.start([PROBE, YESNO, "Answered", "body"],
                               dict(self.env, SETUPKIT_TIMEOUT=value))
                w = self.dialog("Answered", p)
                time.sleep(1.5)  # no time-out is no one-second time-out either
                desktop.press(self.env, w, "Return")
                self.assertEqual(self.finish(p), (IDYES, f"answer={IDYES}\n", expected))

    def test_time_out_of_a_dialog_that_hangs(self):
        # The dialog program stops answering once its box is up: the program does not wait
        # for ever, but a little past the time-out.
        p = self.start([PROBE, YESNO, "Hangs", "body"], dict(self.env, SETUPKIT_TIMEOUT="1"))
        self.dialog("Hangs", p)
        with open(f"/proc/{p.pid}/task/{p.pid}/children") as f:
            helper = int(f.read().split()[0])
        os.kill(helper, signal.SIGSTOP)
        code, out, err = self.finish(p, timeout=30)
        self.assertEqual((code, out), (IDNO, f"answer={IDNO}\n"), err)
        self.assertIn("closed unanswered after 1 second (SETUPKIT_TIMEOUT)", err)

    def test_right_to_left_languages(self):
        # The box reads right to left where the language of messages is written so, whether
        # the locale is installed (GTK's own words in that language too) or not; the question
        # icon, the one coloured thing in the box, shows on which side the box starts.
        with tempfile.TemporaryDirectory() as locales:
            generated = subprocess.run(
                ["localedef", "-i", "he_IL", "-f", "UTF-8", os.path.join(locales, "he_IL.UTF-8")],
                capture_output=True, text=True)
            self.assertEqual(generated.returncode, 0, generated.stderr)
            cases = [  # environment, icon on the right, screenshot name
                ({"LANG": "he_IL.UTF-8", "LOCPATH": locales}, True, "hebrew"),
                ({"LANG": "he_IL.UTF-8", "LOCPATH": "/nonexistent"}, True, None),
                ({"LANG": "C.UTF-8", "LANGUAGE": "he"}, True, None),
                ({"LANG": "C", "LANGUAGE": "he"}, False, None),  # C: LANGUAGE is ignored
                ({"LANG": "C.UTF-8"}, False, None),
            ]
            for extra, right, name in cases:
                with self.subTest(extra=extra):
                    env = dict(self.env, **extra)
                    for var in ("LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE"):
                        if var not in extra:
                            env.pop(var, None)
                    title = f"Direction {len(self.procs)}"  # in ASCII, as xdotool finds it
                    body = ("\u05e0\u05de\u05e6\u05d0\u05d4 \u05d2\u05e8\u05e1\u05d4 "
                            "\u05e7\u05d5\u05d3\u05de\u05ea.\n\u05dc\u05d4\u05de\u05e9\u05d9\u05da?")
                    p = self.start([PROBE, "0x24", title, body], env)
                    w = self.dialog(title, p)
                    time.sleep(0.5)  # mapped is not yet painted
                    left, right_side = self.colour_of_halves(w)
                    if name:
                        self.shot(name)
                    desktop.press(self.env, w, "Escape")
                    code, _, err = self.finish(p)
                    self.assertEqual(code, IDNO, err)
                    self.assertEqual(right_side > left, right, (left, right_side))

    def colour_of_halves(self, window):
        """Mean saturation of the window's left and right halves."""
        path = os.path.join(ARTEFACTS, "halves.png")
        desktop.x_client(["import", "-window", window, path], self.env)
        r = subprocess.run(["convert", path, "-crop", "50%x100%", "-colorspace", "HSL",
                            "-channel", "G", "-separate", "-format", "%[fx:mean]\n", "info:"],
                           capture_output=True, text=True, check=True)
        left, right = (float(v) for v in r.stdout.split()[:2])
        return left, right

    def test_hostile_text_is_shown_by_the_shared_rules(self):
        # As at the terminal: control characters as '?', Windows-1252 bytes as their characters,
        # UTF-8 as it is, in the title and in the body.
        caption = b"Hostile \x1b[31m\xc2\x9b\x9b caf\xe9"
        body = (b"ESC \x1b[2J BEL \x07 CSI \xc2\x9b" b"31m DEL \x7f\n"
                b"Windows-1252: \x93quoted\x94 \x80 5 caf\xe9\n"
                b"UTF-8: \xc3\xa9t\xc3\xa9 \xe2\x82\xac\n"
                b"undefined in 1252: \x81\x8d\x8f\x90\x9d surrogate: \xed\xa0\x80 "
                b"overlong: \xc0\xaf")
        p = self.start([PROBE, YESNO, caption, body])
        w = self.dialog("Hostile ?[31m?\u203a caf\u00e9", p)
        self.shot("probe-hostile")
        desktop.press(self.env, w, "Escape")
        self.assertEqual(self.finish(p)[0], IDNO)

    def test_window_closed_or_killed(self):
        cases = [  # xdotool action, answer: closed is a No, a killed connection no answer
            ("windowclose", IDNO),
            ("windowkill", 0),
        ]
        for action, expected in cases:
            with self.subTest(action=action):
                p = self.start([PROBE, YESNO, action, "body"])
                w = self.dialog(action, p)
                desktop.xdotool(self.env, action, w)
                code, out, _ = self.finish(p)
                self.assertEqual((code, out), (expected, f"answer={expected}\n"))

    def test_display_dies_under_the_dialog(self):
        code, out, _ = self.kill_display_under([PROBE, YESNO, "Dies", "body"], "Dies")
        self.assertEqual((code, out), (0, "answer=0\n"))

    def test_signals_end_the_wait_as_not_yes(self):
        # As at the terminal: the signals that would end the program answer "not Yes" and the
        # program goes on.
        cases = [  # style, signal, answer
            (YESNO, signal.SIGINT, IDNO),
            (YESNO, signal.SIGTERM, IDNO),
            (YESNO, signal.SIGQUIT, IDNO),
            (YESNO, signal.SIGHUP, IDNO),
            (OK, signal.SIGTERM, IDOK),
        ]
        for style, signo, expected in cases:
            with self.subTest(style=style, signal=signo.name):
                title = f"Signal {style} {signo.name}"
                p = self.start([PROBE, style, title, "body"])
                self.dialog(title, p)
                p.send_signal(signo)
                code, out, err = self.finish(p)
                self.assertEqual((code, out), (expected, f"answer={expected}\n"), err)

    def test_display_that_does_not_answer(self):
        # A server that accepts the connection but never answers: after a while the box goes
        # to the terminal, as when there is no display.
        with desktop.Xvfb() as x, x.frozen():
            with desktop.Pty([PROBE, YESNO, "t", "b"], dict(self.env, DISPLAY=x.display)) as pty:
                pty.read_until("[Y/n] ", timeout=60)
                pty.write("n\r")
                code, _, err = pty.finish()
        self.assertEqual(code, IDNO)
        self.assertIn(f"the display (DISPLAY={x.display}, WAYLAND_DISPLAY=) did not answer", err)
        self.assertIn("trying the next frontend", err)

    def test_closed_standard_streams(self):
        # Started with stdout and stderr closed, while GTK has something to say on stderr (a
        # module it cannot load): what GTK writes must not reach the answer.
        env = dict(self.env, GTK_MODULES="sk-no-such-module")
        p = subprocess.Popen([PROBE, YESNO, "Closed streams", "body"], env=env,
                             stdin=subprocess.DEVNULL, start_new_session=True,
                             preexec_fn=lambda: (os.close(1), os.close(2)))
        self.procs.append(p)
        w = self.dialog("Closed streams", p)
        desktop.press(self.env, w, "Return")
        self.assertEqual(p.wait(15), IDYES)

    def test_long_body_keeps_buttons_on_screen(self):
        # Too many lines scroll; a word longer than a line is broken inside.
        cases = [  # title, body, screenshot name
            ("Long", "\n".join(f"Line {i} of a long body." for i in range(200)), "probe-long"),
            ("Long word", "Checksum: " + "0123456789abcdef" * 20 + "\nShort line.",
             "probe-long-word"),
        ]
        for title, body, name in cases:
            with self.subTest(title=title):
                p = self.start([PROBE, YESNO, title, body])
                w = self.dialog(title, p)
                x, y, width, height = desktop.geometry(self.env, w)
                self.assertTrue(x >= 0 and x + width <= 1024, (x, y, width, height))
                self.assertTrue(y >= 0 and y + height <= 768, (x, y, width, height))
                self.shot(name)
                desktop.press(self.env, w, "Return")
                self.assertEqual(self.finish(p)[0], IDYES)

    def test_falls_back_to_terminal(self):
        # No plugin next to this copy of the probe; then a display that is not there.
        with tempfile.TemporaryDirectory() as tmp:
            os.mkdir(os.path.join(tmp, "bin"))
            lone = os.path.join(tmp, "bin", "messagebox-probe")
            shutil.copy(PROBE, lone)
            cases = [
                (lone, self.env, "messagebox-gtk: file not found; trying the next frontend"),
                (PROBE, dict(self.env, DISPLAY=":7999"), "cannot open the display (DISPLAY=:7999"),
            ]
            for probe, env, note in cases:
                with self.subTest(note=note):
                    with desktop.Pty([probe, YESNO, "t", "b"], env) as pty:
                        pty.read_until("[Y/n] ")
                        pty.write("n\r")
                        code, _, err = pty.finish()
                    self.assertEqual(code, IDNO)
                    self.assertIn(note, err)
                    self.assertIn("trying the next frontend", err)


class GtkPrograms(DialogCase):
    """The real prompt programs in GTK dialogs, texts from the fixture catalog."""

    def setUp(self):
        if not have_programs():
            self.skipTest("prompt programs not built")
        super().setUp()
        self.tmp = self.stack.enter_context(tempfile.TemporaryDirectory())
        self.env["DRENLIB_CATALOG"] = catalog_dir(self.tmp)

    def test_answers(self):
        cases = [  # program, key, exit code, screenshot name
            ("notice-prompt", "Return", 0, "notice-prompt"),
            ("notice-prompt", "Escape", 0, None),
            ("continue-prompt", "Return", 0, "continue-prompt"),
            ("continue-prompt", "Escape", 1, None),
            ("shutdown-prompt", "Escape", 0, "shutdown-prompt"),  # never Yes: it would power off
        ]
        for program, key, expected, name in cases:
            with self.subTest(program=program, key=key):
                code, _, err = self.answer([os.path.join(BIN, program)], TITLE, key, name)
                self.assertEqual(code, expected, err)

    def test_display_dies_under_the_dialog(self):
        for program, expected in zip(PROGRAMS, (0, 1, 0)):
            with self.subTest(program=program):
                code, _, err = self.kill_display_under([os.path.join(BIN, program)], TITLE)
                self.assertEqual(code, expected, err)

    def test_ctrl_c_at_the_terminal(self):
        # Ctrl-C reaches the program and its dialog process alike.
        for program, expected in zip(PROGRAMS, (0, 1, 0)):
            with self.subTest(program=program):
                with desktop.Pty([os.path.join(BIN, program)], self.env) as pty:
                    self.dialog(TITLE, pty.proc)
                    pty.write("\x03")
                    code, _, err = pty.finish()
                self.assertEqual(code, expected, err)

    def test_display_that_does_not_answer(self):
        # Neither a display that answers nor a terminal: no box, and the program ends.
        with desktop.Xvfb() as x, x.frozen():
            p = self.start([os.path.join(BIN, "continue-prompt")],
                           dict(self.env, DISPLAY=x.display))
            code, _, err = self.finish(p, timeout=60)
        self.assertEqual(code, 1, err)
        self.assertIn("did not answer", err)
        self.assertIn(NOT_SHOWN, err)


GROUPS = {"terminal": [Terminal], "none": [NoFrontend], "gtk": [Gtk],
          "gtk-programs": [GtkPrograms]}

if __name__ == "__main__":
    group = sys.argv[1]
    if group.startswith("gtk") and not desktop.have_xvfb():
        print("Xvfb, xdotool or ImageMagick missing: skipped")
        sys.exit(77)
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c)
                               for c in GROUPS[group])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
