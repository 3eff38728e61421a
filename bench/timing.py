"""Measuring commands fairly, for the benchmarks.

Commands are run round by round: in each round every command runs once, in an order that
rotates from round to round, each prepared the same way right before its run and outside the
timing. Ratios between two commands are taken run by run (within a round), so that a slow
moment of a shared machine weighs on both sides of a ratio. Each result is reported as its
median with the minimum and maximum.

A run is timed by a small helper from just before its first process starts until its last has
been reaped (wall time); it reports the largest peak memory (maximum resident set size) among
them."""

import os
import signal
import statistics
import subprocess


class Capped(Exception):
    """A run took longer than its cap and was stopped."""


# The timer (bench/profile/timed.cpp): it starts the commands and times them from the inside.
TIMER = os.path.join(os.environ.get("SETUPKIT_BUILD", os.path.join(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")),
    "bench", "profile", "bench-timed")


def spawn(steps, stdin=None, env=None, cap=None, expect=0):
    """Runs the steps (argv lists) one after another under the timer. Returns (seconds, peak
    KiB). Raises Capped after cap seconds (everything is killed) and RuntimeError when a step
    fails (the last one must end with exit code expect)."""
    argv = [TIMER, "-x", str(expect)] + (["-i", stdin] if stdin else [])
    for step in steps:
        argv += ["--", *step]
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=cap)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise Capped(f"stopped after {cap:g} s") from None
    if proc.returncode != 0:
        raise RuntimeError(err.strip() or f"{argv}: exit status {proc.returncode}")
    seconds, peak = out.split()
    return float(seconds), int(peak)


class Command:
    """A named command: one or more steps (argv lists), timed together; stdin a file for their
    standard input; expect the exit code of the last step that means it worked. prepare() runs
    before every run, outside the timing. At most `runs` runs (None: one per round); a run past
    `cap` seconds stops the command for the rest of the rounds."""

    def __init__(self, name, steps, prepare=None, stdin=None, env=None, runs=None, cap=None,
                 expect=0):
        self.name = name
        self.steps = steps
        self.prepare = prepare
        self.stdin = stdin
        self.env = env
        self.runs = runs
        self.cap = cap
        self.expect = expect

    def run(self):
        return spawn(self.steps, self.stdin, self.env, self.cap, self.expect)


class Results:
    """What the rounds gave: per command its times (s) and a second figure of each run (the peak
    KiB for a process; a command's own run() may give another), indexed by round, None in
    rounds where it did not run; and the note of a command that was stopped by its cap."""

    def __init__(self, names, rounds):
        self.times = {n: [None] * rounds for n in names}
        self.extras = {n: [None] * rounds for n in names}
        self.capped = {}

    def samples(self, name):
        return [t for t in self.times[name] if t is not None]

    def summary(self, name):
        """median, min, max of the times, or None when there is none."""
        return summarize(self.samples(name))

    def peak(self, name):
        """The largest peak of any run (KiB), or None."""
        peaks = [p for p in self.extras[name] if p is not None]
        return max(peaks) if peaks else None

    def extra_summary(self, name):
        return summarize([e for e in self.extras[name] if e is not None])

    def ratio(self, name, base):
        """median, min, max of name's time over base's, paired round by round."""
        pairs = [a / b for a, b in zip(self.times[name], self.times[base])
                 if a is not None and b is not None]
        return summarize(pairs)


def summarize(values):
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "n": len(values)}


def measure(commands, rounds, warmup=1, progress=None):
    """Runs the rounds (after `warmup` untimed rounds) and returns Results."""
    results = Results([c.name for c in commands], rounds)
    stopped = set()
    for r in range(-warmup, rounds):
        shift = r % len(commands)
        for command in commands[shift:] + commands[:shift]:
            if command.name in stopped or (command.runs is not None and r >= command.runs):
                continue
            if r < 0 and command.cap is not None:
                continue  # a capped command may take its cap: no warm-up run for it
            if command.prepare:
                command.prepare()
            try:
                seconds, extra = command.run()
            except Capped as e:
                results.capped[command.name] = str(e)
                stopped.add(command.name)
                continue
            if r >= 0:
                results.times[command.name][r] = seconds
                results.extras[command.name][r] = extra
        if progress:
            progress(r)
    return results
