#!/usr/bin/env bash
# The built prompt programs end to end: they bind the catalog library at load time (so a
# missing library stops them before any of their code runs), the library exports exactly the
# three catalog operations, and with no box to show each program ends with its exit code.
# Arguments: the directory of the programs, the catalog library file.
set -uo pipefail
bin=$1
lib=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH DRENLIB_CATALOG
# No box is answered Yes here; were one all the same, no real logind would hear of it.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/setupkit-test-no-system-bus
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

exports=$(nm -D --defined-only "$lib" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' ')
[[ $exports == "CatalogGetText CatalogSelectModule CatalogStartup " ]] ||
  fail "the library exports: $exports"

# The library's directory as the programs name it, relative to their own.
libdir=$(realpath --relative-to="$bin" "$(dirname "$lib")")
for program in notice-prompt continue-prompt shutdown-prompt; do
  dynamic=$(readelf -d "$bin/$program")
  grep -q 'NEEDED.*\[libdrenlib.so\]' <<<"$dynamic" || fail "$program does not bind libdrenlib.so"
  grep -qF "path: [\$ORIGIN/$libdir]" <<<"$dynamic" ||
    fail "$program does not look for it in \$ORIGIN/$libdir"

  # A copy with no catalog library where its run path points must not start: the loader refuses it, and
  # with the terminal frontend and no terminal nothing at all reaches the output.
  mkdir -p "$work/alone/bin"
  cp "$bin/$program" "$work/alone/bin/"
  SETUPKIT_FRONTEND=tty timeout 10 setsid -w "$work/alone/bin/$program" \
    </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [[ $code == 127 ]] || fail "$program without the library ended with $code, not 127"
  [[ ! -s $work/out ]] || fail "$program without the library wrote: $(cat "$work/out")"
  grep -q 'libdrenlib.so' "$work/err" || fail "$program without the library said: $(cat "$work/err")"
  grep -qv 'libdrenlib.so' "$work/err" && fail "$program without the library said more: $(cat "$work/err")"
done

# No box can be shown: notice and shutdown end with 0, continue counts it as not Yes. The
# sample catalog next to the library holds every text, so the library has nothing to report.
for expected in notice-prompt:0 continue-prompt:1 shutdown-prompt:0; do
  program=${expected%:*}
  SETUPKIT_FRONTEND=none timeout 10 "$bin/$program" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [[ $code == "${expected#*:}" ]] || fail "$program ended with $code, not ${expected#*:}"
  # One line, under the program's name, saying that no box can be shown: nothing else.
  [[ $(wc -l <"$work/err") == 1 ]] && grep -q "^$program: cannot show the message box " "$work/err" ||
    fail "$program: stderr holds more than the box that was not shown: $(cat "$work/err")"
done

[[ $failures == 0 ]] && echo "all prompt end-to-end checks passed"
exit $((failures > 0))
