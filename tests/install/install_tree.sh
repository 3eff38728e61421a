#!/usr/bin/env bash
# `cmake --install` into a scratch root under a prefix the tree is not at (DESTDIR), then every
# program run from there: nothing in the tree may depend on where it was meant to go.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$work/root cmake --install "$build" --prefix /opt/setupkit >"$work/log" 2>&1 ||
  fail "cmake --install: $(cat "$work/log")"
tree=$work/root/opt/setupkit

for page in man1/notice-prompt.1 man1/continue-prompt.1 man1/shutdown-prompt.1 \
    man1/profile-merge.1 man1/install-probe.1 man1/setupkit-catalog.1 man5/setupkit-catalog.5 \
    man5/setupkit-ini.5 man7/setupkit.7; do
  [[ -f $tree/share/man/$page.gz ]] || fail "share/man/$page.gz is not installed"
done
man -M "$tree/share/man" -w install-probe >/dev/null 2>&1 || fail "man does not find install-probe(1) in the tree"
man -M "$tree/share/man" -w 7 setupkit >/dev/null 2>&1 || fail "man does not find setupkit(7) in the tree"
[[ -f $tree/share/doc/setupkit/copyright ]] || fail "share/doc/setupkit/copyright is not installed"

"$(dirname "$0")/check_tree.sh" "$tree" "$src" || failures=$((failures + 1))
exit $((failures > 0))
