#!/usr/bin/env python3
"""make dist: builds the Windows zip and the source tarball with scripts/dist into a scratch
directory, checks what each holds, unpacks the zip onto drive C of the test run's Wine prefix
and runs the programs from there: install-probe (directly and from a batch file that tests
errorlevel) and continue-prompt on a private Xvfb display, with nothing but the unpacked tree to
find DRENLIB.dll and the sample catalog in; and the README's batch file, as README.md and the
zip's README.txt both show it, run from a folder whose name has a space: after Yes it copies and
merges, and with DRENLIB.dll removed (the prompt cannot start: a negative exit code) it stops
before changing anything.

Needs WINEPREFIX of the test run (run-tests), SK_SOURCE (the source tree), SK_BIN (the build's
bin/, for prompts.py) and OBJDUMP."""

import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prompts  # noqa: E402

SOURCE = os.environ["SK_SOURCE"]
PROGRAMS = ["notice-prompt", "continue-prompt", "shutdown-prompt", "profile-merge",
            "install-probe"]
C = os.path.join(os.environ["WINEPREFIX"], "drive_c")


def version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"^project\(setupkit VERSION ([0-9.]+)", f.read(), re.M).group(1)


VERSION = version()
TOP = f"setupkit-{VERSION}-win32"
UNPACKED = os.path.join(C, "setupkit")  # C:\setupkit\<TOP>\...
WIN_BIN = f"C:\\setupkit\\{TOP}\\bin"


def setUpModule():
    global DIST
    DIST = tempfile.mkdtemp(prefix="setupkit-dist.")
    subprocess.run([os.path.join(SOURCE, "scripts", "dist"), DIST], check=True,
                   stdout=subprocess.DEVNULL)
    shutil.rmtree(UNPACKED, ignore_errors=True)
    with zipfile.ZipFile(os.path.join(DIST, TOP + ".zip")) as z:
        z.extractall(UNPACKED)


def tearDownModule():
    shutil.rmtree(DIST, ignore_errors=True)
    shutil.rmtree(UNPACKED, ignore_errors=True)


class Archives(unittest.TestCase):
    def test_the_zip_holds_the_programs_the_dll_the_catalog_and_the_readme(self):
        with zipfile.ZipFile(os.path.join(DIST, TOP + ".zip")) as z:
            files = {n for n in z.namelist() if not n.endswith("/")}
            readme = z.read(f"{TOP}/README.txt")
        # The base modules and every translation folder beside them.
        catalog = os.path.join(SOURCE, "catalog", "modules")
        modules = [os.path.relpath(os.path.join(d, f), catalog)
                   for d, _, names in os.walk(catalog) for f in names]
        expected = ({f"{TOP}/README.txt", f"{TOP}/LICENSE.txt", f"{TOP}/bin/DRENLIB.dll"}
                    | {f"{TOP}/bin/{p}.exe" for p in PROGRAMS}
                    | {f"{TOP}/share/setupkit/catalog/{m}" for m in modules})
        self.assertEqual(files, expected)
        lines = readme.split(b"\r\n")
        self.assertEqual(lines[-1], b"", "README.txt must end with a line end")
        self.assertFalse([l for l in lines if b"\n" in l or b"\r" in l],
                         "README.txt has a line end other than CRLF")
        self.assertIn(f"setupkit {VERSION}".encode(), readme)
        with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
            licence = f.read()
        with zipfile.ZipFile(os.path.join(DIST, TOP + ".zip")) as z:
            self.assertEqual(z.read(f"{TOP}/LICENSE.txt"), licence.replace(b"\n", b"\r\n"))
        for word in PROGRAMS + ["DRENLIB_CATALOG", "if errorlevel", "share\\setupkit\\catalog"]:
            self.assertIn(word.encode(), readme)

    def test_the_unpacked_programs_keep_their_import_and_export_tables(self):
        bin_dir = os.path.join(UNPACKED, TOP, "bin")
        r = subprocess.run([os.path.join(SOURCE, "tests", "windows", "check-binaries"), bin_dir],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_the_tarball_holds_the_committed_sources_and_no_build(self):
        committed = subprocess.run(["git", "-C", SOURCE, "ls-tree", "-r", "--name-only", "HEAD"],
                                   capture_output=True, text=True, check=True).stdout.split()
        with tarfile.open(os.path.join(DIST, f"setupkit-{VERSION}.tar.gz")) as t:
            names = [m.name for m in t.getmembers() if not m.isdir()]
        prefix = f"setupkit-{VERSION}/"
        self.assertTrue(all(n.startswith(prefix) for n in names), names[:5])
        self.assertEqual(sorted(n[len(prefix):] for n in names), sorted(committed))
        for wanted in ["CMakeLists.txt", "README.md", "Makefile", "scripts/dist"]:
            self.assertIn(prefix + wanted, names)
        self.assertIn(prefix + "LICENSE", names)
        self.assertFalse([n for n in names if re.match(r"[^/]+/build(-[^/]*)?/", n)])


class UnpackedProbe(unittest.TestCase):
    """install-probe of the unpacked tree reads the prefix's own status files."""

    STATUS = [os.path.join(C, "windows", "tulex.ini"), os.path.join(C, "tuw", "tulex.ini")]

    def setUp(self):
        self.addCleanup(self.clear)

    def clear(self):
        # The shared drivers leave links here, to their own status files, c:\tuw among them
        # (run-program's probe mode): replaced by files of this test's own.
        tuw = os.path.dirname(self.STATUS[1])
        for path in [tuw] + self.STATUS:
            if os.path.islink(path) or os.path.isfile(path):
                os.remove(path)

    def write(self, first, second):
        self.clear()
        os.makedirs(os.path.dirname(self.STATUS[1]), exist_ok=True)
        for path, body in zip(self.STATUS, (first, second)):
            if body is not None:
                with open(path, "w") as f:
                    f.write("[INSTALL]\r\n" + body + "\r\n")

    # first file, second file (None: no file), exit code, what the batch file says
    CASES = [
        (None, None, 0, "fresh"),
        ("InstallAborted=1", "Success=1", 1, "aborted"),
        ("Success=1", "Success=1", 2, "installed"),
    ]

    def test_exit_codes_directly_and_in_a_batch_file(self):
        batch = os.path.join(UNPACKED, "probe.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write(f"@echo off\ncall :probe\nexit /b\n:probe\n{WIN_BIN}\\install-probe.exe\n"
                    "if errorlevel 2 goto installed\nif errorlevel 1 goto aborted\n"
                    "echo fresh\ngoto :eof\n:installed\necho installed\ngoto :eof\n"
                    ":aborted\necho aborted\n")
        for first, second, code, said in self.CASES:
            with self.subTest(first=first, second=second):
                self.write(first, second)
                r = subprocess.run(["wine", f"{WIN_BIN}\\install-probe.exe"], cwd="/",
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertEqual(r.stderr, "")
                r = subprocess.run(["wine", "cmd", "/c", "C:\\setupkit\\probe.bat"], cwd="/",
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True)
                self.assertEqual(r.stdout.strip(), said, r.stderr)


def readme_batch_file():
    """The batch example of README.md, checked to be the one README.txt of the zip shows."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        shown = re.search(r"<!-- example: install.bat -->\n```bat\n(.*?)```", f.read(),
                          re.S).group(1)
    with zipfile.ZipFile(os.path.join(DIST, TOP + ".zip")) as z:
        txt = z.read(f"{TOP}/README.txt").decode().replace("\r\n", "\n")
    lines = txt[txt.index("    @echo off\n"):].split("\n")
    end = next(i for i, line in enumerate(lines) if line and not line.startswith("    "))
    indented = "".join(line[4:] + "\n" for line in lines[:end]).rstrip("\n") + "\n"
    return shown, indented


class ReadmeBatchFile(prompts.WineDesktop):
    """The README's batch file in C:\\Tulex setup\\ with files\\ and defaults.ini beside it,
    the unpacked bin\\ on PATH and status files of its own."""

    STATUS = UnpackedProbe.STATUS
    SETUP = os.path.join(C, "Tulex setup")
    TULEX_INI = os.path.join(C, "tuw", "tulex.ini")
    INSTALLED = os.path.join(C, "tulex", "readme.txt")
    DLL = os.path.join(UNPACKED, TOP, "bin", "DRENLIB.dll")

    @classmethod
    def setUpClass(cls):
        prompts.restart_wineserver(os.environ)

    @classmethod
    def tearDownClass(cls):
        prompts.restart_wineserver(os.environ, session=True)

    def setUp(self):
        super().setUp()
        self.env.pop("DRENLIB_CATALOG")
        self.env["WINEPATH"] = WIN_BIN
        shown, in_zip = readme_batch_file()
        self.assertEqual(shown, in_zip, "README.md and README.txt show different batch files")
        UnpackedProbe.clear(self)
        self.addCleanup(UnpackedProbe.clear, self)
        for path in (self.SETUP, os.path.dirname(self.INSTALLED)):
            shutil.rmtree(path, ignore_errors=True)
            self.addCleanup(shutil.rmtree, path, True)
        os.makedirs(os.path.join(self.SETUP, "files"))
        os.makedirs(os.path.dirname(self.TULEX_INI), exist_ok=True)
        with open(os.path.join(self.SETUP, "install.bat"), "w", newline="\r\n") as f:
            f.write(shown)
        with open(os.path.join(self.SETUP, "files", "readme.txt"), "w") as f:
            f.write("Tulex\n")
        with open(os.path.join(self.SETUP, "defaults.ini"), "w", newline="\r\n") as f:
            f.write("[Options]\nColour=blue\n")
        with open(self.TULEX_INI, "w", newline="\r\n") as f:
            f.write("[Options]\nOwn=mine\n")

    def tulex_ini(self):
        with open(self.TULEX_INI) as f:
            return f.read().split()

    def run_batch(self):
        """Starts the batch file as cmd runs it; its output goes to self.out."""
        out = tempfile.TemporaryFile(mode="w+")
        self.stack.callback(out.close)
        self.out = out
        p = subprocess.Popen(["wine", "cmd", "/c", "C:\\Tulex setup\\install.bat"],
                             env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.STDOUT)
        p.stderr_file = out
        self.procs.append(p)
        return p

    def test_a_prompt_that_cannot_start_stops_the_batch_file_before_any_change(self):
        os.rename(self.DLL, self.DLL + ".away")
        self.addCleanup(os.rename, self.DLL + ".away", self.DLL)
        code, said = self.finish(self.run_batch())
        self.assertEqual(code, 1, said)
        self.assertIn("Setup is broken", said)
        self.assertFalse(os.path.exists(self.INSTALLED), "files were copied")
        self.assertEqual(self.tulex_ini(), ["[Options]", "Own=mine"])

    def test_after_yes_the_batch_file_copies_and_merges(self):
        p = self.run_batch()
        for key in ("Return", "Return", "n"):  # continue-prompt Yes, notice OK, shutdown No
            self.answer_next_box(p, key)
        code, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.exists(self.INSTALLED), "files were not copied")
        self.assertEqual(self.tulex_ini(), ["[Options]", "Own=mine", "Colour=blue"])

    def answer_next_box(self, p, key):
        """Types key into the next box (the three share the sample catalog's title, and may
        share a window id too: each gets the X resources of the one before) until it goes away."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and p.poll() is None:
            ids = prompts.desktop.xdotool(self.env, "search", "--onlyvisible", "--name",
                                          "^Tulex Setup$").stdout.split()
            if not ids:
                time.sleep(0.2)
                continue
            for _ in range(10):
                prompts.desktop.press(self.env, ids[0], key)
                time.sleep(1)
                if ids[0] not in prompts.desktop.xdotool(
                        self.env, "search", "--onlyvisible", "--name", "^Tulex Setup$").stdout.split():
                    return
            self.fail(f"the box did not take {key}")
        self.fail(f"no box to answer with {key}; exit code {p.poll()}")


class UnpackedPrompt(prompts.WineDesktop):
    """continue-prompt of the unpacked tree, with no DRENLIB_CATALOG: the box shows the sample
    catalog's texts, found beside the DLL that was found beside the program."""

    @classmethod
    def setUpClass(cls):
        prompts.restart_wineserver(os.environ)

    @classmethod
    def tearDownClass(cls):
        prompts.restart_wineserver(os.environ, session=True)

    def setUp(self):
        super().setUp()
        self.env.pop("DRENLIB_CATALOG")
        self.env.pop("WINEPATH", None)

    def test_yes_from_the_sample_catalog(self):
        with open(os.path.join(SOURCE, "catalog", "modules", "DSMSG.cat"), encoding="utf-8") as f:
            title = re.search(r"^1601 (.*)$", f.read(), re.M).group(1)
        p = self.start(f"{WIN_BIN}\\continue-prompt.exe")
        w = self.box(p, title)
        self.answer(p, w, "Return")
        code, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertNotIn("continue-prompt: ", err, "a text is missing from the catalog")


if __name__ == "__main__":
    if not prompts.desktop.have_xvfb():
        print("Xvfb, xdotool or ImageMagick missing: skipped")
        sys.exit(77)
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
