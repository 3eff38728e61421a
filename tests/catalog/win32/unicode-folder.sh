#!/usr/bin/env bash
# The kit unpacked under a folder whose name the ANSI code page cannot spell (Cyrillic on code
# page 1252): DRENLIB.dll still finds the catalog beside it and reads its texts. Runs the DLL's
# own table test from there. Needs SK_BUILD (the Windows build tree).
set -uo pipefail
build=${SK_BUILD:?the Windows build tree}
source "$(dirname "$0")/../../support/lib.sh"

top=$WINEPREFIX/drive_c/тест-$$
trap 'rm -rf "$top"; cleanup' EXIT
mkdir -p "$top/setupkit/bin" "$top/setupkit/share/setupkit"
cp "$build/bin/DRENLIB.dll" "$build/tests/drenlib_test.exe" "$top/setupkit/bin/"
cp -r "$build/share/setupkit/catalog" "$top/setupkit/share/setupkit/"

# Started from its own folder: no name of it passes through a command line.
(cd "$top/setupkit/bin" && LC_ALL=C.UTF-8 wine-run drenlib_test.exe \
    --gtest_filter='Drenlib.ReadsTheCatalogBesideItsOwnDirectoryByDefault' --gtest_brief=1) \
    >"$work/out" 2>&1
expect_exit "catalog under a folder outside the code page" 0 $?
grep -q 'PASSED.*1 test' "$work/out" || fail "the table test did not run: $(cat "$work/out")"
grep -q 'cannot\|error' "$work/out" && fail "messages: $(cat "$work/out")"

finish
