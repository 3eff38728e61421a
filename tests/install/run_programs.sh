#!/bin/bash
# Each program of an unpacked tree run once where it stands, with nothing but a shell and the C
# library around it: the release binaries run it in the bullseye build root and on this machine.
# Usage: run_programs.sh PREFIX DRIVES   (DRIVES: the sample drive trees, samples/drives)
prefix=$1
drives=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DRENLIB_CATALOG SETUPKIT_DRIVES LD_LIBRARY_PATH
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/setupkit-test-no-system-bus
where=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME")

printf '[Options]\nColour=blue\nLegacy=\n' >"$work/source.ini"
printf '[options]\nLegacy=yes\nOwn=mine\n' >"$work/dest.ini"
"$prefix/bin/profile-merge" "$work/source.ini" "$work/dest.ini" 2>"$work/err"
code=$?
[[ $code == 0 && $(cat "$work/dest.ini") == $'[options]\nOwn=mine\nColour=blue' ]] ||
  fail "profile-merge: exit $code, $(cat "$work/dest.ini" "$work/err")"

for expected in aborted:1 succeeded:2 unfinished:0; do
  SETUPKIT_DRIVES="$drives/${expected%:*}" "$prefix/bin/install-probe"
  code=$?
  [[ $code == "${expected#*:}" ]] || fail "install-probe on ${expected%:*}: exit $code"
done

# No box can be shown: each prompt says so in one line under its name, quoting the catalog's
# title (the library and the catalog were found), and ends with its "not Yes" code.
for expected in notice-prompt:INSNOTE:0 continue-prompt:DSMSG:1 shutdown-prompt:INSSD:0; do
  IFS=: read -r program module want <<<"$expected"
  title=$(sed -n 's/^1601 //p' "$prefix/share/setupkit/catalog/$module.cat")
  SETUPKIT_FRONTEND=none "$prefix/bin/$program" </dev/null >/dev/null 2>"$work/err"
  code=$?
  [[ $code == "$want" && $(wc -l <"$work/err") == 1 ]] &&
    grep -q "^$program: cannot show the message box " "$work/err" && grep -qF "$title" "$work/err" ||
    fail "$program: exit $code, $(cat "$work/err")"
done

# The GTK dialog helper runs with the GTK that is there: only the display is missing.
DISPLAY=unix:/nonexistent/setupkit-test-display SETUPKIT_FRONTEND=gtk timeout 20 \
  "$prefix/bin/notice-prompt" </dev/null >/dev/null 2>"$work/err"
grep -q 'cannot open the display' "$work/err" && ! grep -q 'cannot load' "$work/err" ||
  fail "the GTK dialog helper did not run: $(cat "$work/err")"

((failures == 0)) && echo "every program of $prefix runs on $where"
exit $((failures > 0))
