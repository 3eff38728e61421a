#!/usr/bin/env bash
# make demo's script, unattended (SETUPKIT_ANSWER=yes, no terminal): it says that shutdown-prompt's
# request goes to a stand-in before the prompt, and the stand-in is what receives it.
# Usage: demo.sh <source dir>
set -uo pipefail
out=$(env -u DISPLAY -u WAYLAND_DISPLAY SETUPKIT_ANSWER=yes setsid "$1/scripts/demo" </dev/null 2>&1)
fail() { echo "demo: $*"; echo "$out"; exit 1; }
stand_in=$(grep -n "shutdown request goes to a stand-in" <<<"$out" | cut -d: -f1)
answered=$(grep -n '^shutdown-prompt: .*answered Yes' <<<"$out" | cut -d: -f1)
[[ -n "$stand_in" && -n "$answered" ]] || fail "the stand-in notice or the answer is missing"
((stand_in < answered)) || fail "the stand-in is named only after the prompt"
grep -q "^the stand-in power manager received: PowerOff" <<<"$out" ||
  fail "the stand-in received no request"
