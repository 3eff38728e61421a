#!/usr/bin/env bash
# The manual pages: each formats without a single groff or man warning, and each program has a
# section 1 page with the sections a reader looks for.
# Usage: man_pages.sh MAN_SOURCE_DIR
set -uo pipefail
dir=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

for page in "$dir"/*.[1-8]; do
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null 2>"$err" || fail "$page: man failed"
  [[ -s $err ]] && fail "$page: $(cat "$err")"
done

for program in notice-prompt continue-prompt shutdown-prompt profile-merge install-probe \
    setupkit-catalog; do
  page=$dir/$program.1
  [[ -f $page ]] || { fail "$program has no manual page"; continue; }
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"\?$section\"\?" "$page" || fail "$program.1 has no $section section"
  done
done
for page in setupkit-catalog.5 setupkit-ini.5 setupkit.7; do
  [[ -f $dir/$page ]] || fail "$page is missing"
done
# The overview names every program and every variable the kit reads.
for name in notice-prompt continue-prompt shutdown-prompt profile-merge install-probe \
    SETUPKIT_ANSWER SETUPKIT_TIMEOUT SETUPKIT_FRONTEND SETUPKIT_DRIVES DRENLIB_CATALOG \
    LANGUAGE LC_ALL LC_MESSAGES LANG; do
  MANWIDTH=80 man -l "$dir/setupkit.7" 2>/dev/null | grep -q -- "\b$name\b" ||
    fail "setupkit(7) does not name $name"
done

((failures == 0)) && echo "every manual page formats cleanly"
exit $((failures > 0))
