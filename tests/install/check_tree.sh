#!/usr/bin/env bash
# Runs every program of an installed tree from there, with nothing of the build tree in reach:
# the prompts must find the catalog library through their run path in the kit's private
# lib/<triplet>/setupkit/, the catalog from there and the GTK dialog helper beside it; the profile
# tools must work on files as they do in the build tree.
# Usage: check_tree.sh PREFIX SOURCE_DIR   (PREFIX holds bin/, lib/, share/)
# Sourced pieces: fail, expect_exit, $work (tests/support/lib.sh).
prefix=$1
src=$2
private=lib/$(gcc -print-multiarch)/setupkit
here=$(dirname "$0")
source "$src/tests/support/lib.sh"
unset LD_LIBRARY_PATH DRENLIB_CATALOG SETUPKIT_DRIVES
# Were a box answered Yes here after all, no real logind would hear of it.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/setupkit-test-no-system-bus

for f in bin/notice-prompt bin/continue-prompt bin/shutdown-prompt bin/profile-merge \
    bin/install-probe bin/setupkit-catalog $private/libdrenlib.so $private/messagebox-gtk \
    share/setupkit/catalog/INSNOTE.cat share/setupkit/catalog/DSMSG.cat \
    share/setupkit/catalog/INSSD.cat share/setupkit/catalog/de/DSMSG.cat \
    share/setupkit/catalog/pt_BR/INSSD.cat share/setupkit/catalog/zh_CN/INSNOTE.cat; do
  [[ -f $prefix/$f ]] || fail "$f is not installed"
done

# The terminal prompt's own words in each language, found relative to the programs.
for language in de es fr he ja pt_BR ru zh_CN; do
  [[ -f $prefix/share/locale/$language/LC_MESSAGES/setupkit.mo ]] ||
    fail "share/locale/$language/LC_MESSAGES/setupkit.mo is not installed"
done
mkdir -p "$work/locales"
localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >/dev/null 2>&1 ||
  fail "localedef could not make de_DE.UTF-8"
LOCPATH=$work/locales LANG=de_DE.UTF-8 LC_ALL= LANGUAGE= SETUPKIT_FRONTEND=tty \
  "$here/tty_answer.py" nein "$prefix/bin/continue-prompt" >"$work/shown" 2>"$work/err"
expect_exit "continue-prompt answered 'nein' in German" 1 $?
grep -q "Ja oder nein? \[J/n\]" "$work/shown" ||
  fail "continue-prompt did not ask in German: $(tail -c 200 "$work/shown") $(cat "$work/err")"

# The library is private to the kit: nothing of it in the loader's search path, and each prompt
# finds it through a run path relative to itself.
public=$(find "$prefix/lib" -maxdepth 2 -name '*.so*')
[[ -z $public ]] || fail "a library where the loader looks: $public"
for program in notice-prompt continue-prompt shutdown-prompt; do
  runpath=$(readelf -d "$prefix/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ $runpath == "\$ORIGIN/../$private" ]] || fail "$program has the run path '$runpath'"
done

# setupkit-catalog finds the tree's own catalog, and finds nothing wrong with it.
"$prefix/bin/setupkit-catalog" check >"$work/problems" 2>&1
expect_exit "setupkit-catalog check of the installed catalog" 0 $?
[[ -s $work/problems ]] && fail "the installed catalog has problems: $(head -5 "$work/problems")"

# The catalog the prompts show is the tree's own: mark its titles and look for the marks.
for module in INSNOTE DSMSG INSSD; do
  sed -i "s/^1601 .*/1601 Installed $module title/" "$prefix/share/setupkit/catalog/$module.cat"
done
for expected in notice-prompt:INSNOTE::0 continue-prompt:DSMSG:y:0 continue-prompt:DSMSG:n:1 \
    shutdown-prompt:INSSD:n:0; do
  IFS=: read -r program module answer code <<<"$expected"
  SETUPKIT_FRONTEND=tty "$here/tty_answer.py" "$answer" "$prefix/bin/$program" \
    >"$work/shown" 2>"$work/err"
  expect_exit "$program answered '$answer'" "$code" $?
  grep -q "Installed $module title" "$work/shown" ||
    fail "$program did not show the installed catalog: $(head -c 300 "$work/shown") $(cat "$work/err")"
done
# profile-merge on scratch files.
printf '[Options]\nColour=blue\nLegacy=\n[New]\nKey=1\n' >"$work/source.ini"
printf '; kept\n[options]\nLegacy=yes\nColour=red\nOwn=mine\n' >"$work/dest.ini"
"$prefix/bin/profile-merge" "$work/source.ini" "$work/dest.ini"
expect_exit "profile-merge" 0 $?
printf '; kept\n[options]\nColour=blue\nOwn=mine\n[New]\nKey=1\n' >"$work/want.ini"
expect_same "profile-merge result" "$work/dest.ini" "$work/want.ini"
"$prefix/bin/profile-merge" "$work/source.ini" 2>/dev/null
expect_exit "profile-merge with one name" 2 $?

# No box, the GTK dialog helper, install-probe: as the portable build checks them in its root.
"$here/run_programs.sh" "$prefix" "$src/samples/drives" >/dev/null || failures=$((failures + 1))

((failures == 0)) && echo "the tree in $prefix works"
exit $((failures > 0))
