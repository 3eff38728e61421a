#!/usr/bin/env bash
# setupkit-catalog export and import end to end: the PO file passes msgfmt -c; exported,
# imported into a catalog without the translation and exported again, every text comes back
# the same; a translator's complete and fuzzy work lands as gettext would use it; a PO file that
# names texts the catalog lacks changes nothing; the exit codes.
# Needs SETUPKIT_CATALOG (path of the program) and SOURCE_DIR.
set -uo pipefail
tool=${SETUPKIT_CATALOG:?path of setupkit-catalog}
src=${SOURCE_DIR:?source tree}
source "$(dirname "$0")/../../support/lib.sh"
command -v msgfmt >/dev/null || { echo "msgfmt is not installed (scripts/setup)"; exit 1; }

# The PO file minus its dates, which follow the files' times.
undated() { grep -v '^"P\(OT\|O-Revision\)-\(Creation-\)\?Date: ' "$1"; }

# A catalog: the sample base and a German translation with texts that need care in both
# formats: escapes, quotes, blanks at either end, a percent sign, a control character, UTF-8.
cat=$work/catalog
mkdir -p "$cat/de"
cp "$src"/catalog/modules/*.cat "$cat/"
printf '%s\n' \
  '# German, partial' \
  '1601 Tulex-Installation' \
  '1602 Zeile eins\nZeile zwei mit \\ und "Anführung" und 100% \t Tab' \
  '1603   drei Leerzeichen davor und danach   ' \
  '1605 Steuerzeichen \x01 und \x7F; Größe: 5 €' >"$cat/de/DSMSG.cat"
printf '1601 Tulex-Installation\n1603 Einstellungen bleiben in c:\\\\tuw\\\\tulex.ini.\n' \
  >"$cat/de/insnote.cat"
"$tool" check "$cat" >"$work/out" 2>&1
expect_exit "check of the test catalog" 0 $?
[[ -s $work/out ]] && fail "check of the test catalog: $(cat "$work/out")"

# Export: msgfmt -c takes it without a word, and the PO file holds what the catalog holds.
"$tool" export de "$cat" >"$work/de.po" 2>"$work/err"
expect_exit "export de" 0 $?
[[ -s $work/err ]] && fail "export de said: $(cat "$work/err")"
msgfmt -c -o "$work/de.mo" "$work/de.po" 2>"$work/err" || fail "msgfmt -c refused the export"
[[ -s $work/err ]] && fail "msgfmt -c: $(cat "$work/err")"
grep -qx '"Language: de\\n"' "$work/de.po" || fail "no Language field in the header"
grep -qx 'msgctxt "DSMSG 1606"' "$work/de.po" || fail "DSMSG 1606 is not exported"
[[ $(msgattrib --translated --no-wrap "$work/de.po" | grep -c '^msgctxt') == 6 ]] ||
  fail "the export does not carry the 6 German texts: $(msgattrib --translated "$work/de.po")"

# Round trip: into a catalog without the translation, then out again, the same.
copy=$work/copy
mkdir -p "$copy"
cp "$cat"/*.cat "$copy/"
"$tool" import "$work/de.po" "$copy" 2>"$work/err"
expect_exit "import de.po" 0 $?
[[ -s $work/err ]] && fail "import said: $(cat "$work/err")"
[[ -f $copy/de/DSMSG.cat && -f $copy/de/INSNOTE.cat && ! -e $copy/de/INSSD.cat ]] ||
  fail "import wrote: $(ls "$copy/de")"
"$tool" export de "$copy" >"$work/again.po"
undated "$work/again.po" >"$work/again.undated"
undated "$work/de.po" >"$work/de.undated"
expect_same "export after import" "$work/again.undated" "$work/de.undated"
"$tool" check "$copy" >"$work/out" 2>&1
expect_exit "check after import" 0 $?

# Another spelling of a module name is said, and the module the catalog reads is exported.
printf '1601 stray\n' >"$copy/inssd.cat"
"$tool" export de "$copy" >"$work/again.po" 2>"$work/err"
expect_exit "export beside another spelling" 0 $?
grep -q "^setupkit-catalog: $copy/inssd.cat: another spelling of module INSSD" "$work/err" ||
  fail "another spelling went unsaid: $(cat "$work/err")"
undated "$work/again.po" >"$work/again.undated"
expect_same "export beside another spelling" "$work/again.undated" "$work/de.undated"
rm "$copy/inssd.cat"

# A second import changes no byte, and replaces a file under its own spelling.
"$tool" import "$work/de.po" "$cat" 2>"$work/err"
expect_exit "import over the existing translation" 0 $?
[[ -f $cat/de/insnote.cat && ! -e $cat/de/INSNOTE.cat ]] ||
  fail "import did not replace de/insnote.cat in place: $(ls "$cat/de")"
expect_same "the replaced module" "$cat/de/insnote.cat" "$copy/de/INSNOTE.cat"

# A translator's work: every text translated (msgen copies msgid), one left fuzzy. The fuzzy
# one stays with the base, as msgfmt leaves it out.
msgen "$work/de.po" | sed 's/^msgctxt "INSSD 1603"$/#, fuzzy\n&/' >"$work/done.po"
msgfmt -c -o /dev/null "$work/done.po" || fail "msgfmt -c refused the translator's file"
"$tool" import "$work/done.po" "$copy" 2>"$work/err"
expect_exit "import of the translator's file" 0 $?
grep -q "done.po: 1 fuzzy message" "$work/err" || fail "the fuzzy message went unsaid: $(cat "$work/err")"
grep -q '^1604 ' "$copy/de/INSSD.cat" && ! grep -q '^1603 ' "$copy/de/INSSD.cat" ||
  fail "de/INSSD.cat after the translator's file: $(cat "$copy/de/INSSD.cat")"

# A language with a modifier makes its own folder; the header names it.
sed 's/^"Language: de\\n"$/"Language: sr@latin\\n"/' "$work/de.po" >"$work/sr.po"
"$tool" import "$work/sr.po" "$copy"
expect_exit "import sr@latin" 0 $?
sed 's/ in de, / in sr@latin, /;s/de\.po$/sr.po/' "$cat/de/DSMSG.cat" >"$work/sr.cat"
expect_same "sr@latin module" "$copy/sr@latin/DSMSG.cat" "$work/sr.cat"

# A PO file naming a text the catalog lacks, or no language, writes nothing at all.
before=$(cd "$copy" && find . -type f -exec md5sum {} + | sort)
printf 'msgctxt "DSMSG 1699"\nmsgid "x"\nmsgstr "y"\n' | cat "$work/de.po" - >"$work/stale.po"
"$tool" import "$work/stale.po" "$copy" 2>"$work/err"
expect_exit "import of a stale PO file" 1 $?
grep -qx "setupkit-catalog: $work/stale.po: msgctxt \"DSMSG 1699\" names no text of the base catalog" \
  "$work/err" || fail "stale PO file: $(cat "$work/err")"
sed '/^"Language: /d' "$work/de.po" >"$work/nolang.po"
sed 's/^"Language: de\\n"$/"Language: ..\/x\\n"/' "$work/de.po" >"$work/badlang.po"
printf 'msgid "a\n' >"$work/broken.po"
for po in nolang badlang broken; do
  "$tool" import "$work/$po.po" "$copy" 2>"$work/err"
  expect_exit "import of $po.po" 1 $?
  [[ $(head -1 "$work/err") == "setupkit-catalog: $work/$po.po"* ]] || fail "$po.po: $(cat "$work/err")"
done
[[ $(cd "$copy" && find . -type f -exec md5sum {} + | sort) == "$before" ]] ||
  fail "a refused import changed the catalog"
[[ -z $(find "$copy" -name '.*.cat.*') ]] || fail "import left files behind: $(find "$copy" -name '.*')"

# A language folder that cannot be written: nothing half-written, and the reason said.
chmod 555 "$copy/de"
unprivileged "$tool" import "$work/de.po" "$copy" 2>"$work/err"
expect_exit "import into a read-only folder" 1 $?
grep -q "^setupkit-catalog: $copy/de/DSMSG.cat: cannot write: Permission denied" "$work/err" ||
  fail "read-only folder: $(cat "$work/err")"
chmod 755 "$copy/de"

# Command lines it does not take.
for args in "" "check a b" "export" "import" "show" "frobnicate" "export de a b"; do
  # shellcheck disable=SC2086
  "$tool" $args >/dev/null 2>"$work/err"
  expect_exit "setupkit-catalog $args" 2 $?
  grep -q "^setupkit-catalog: usage: " "$work/err" || fail "usage for '$args': $(cat "$work/err")"
done
"$tool" export de_de "$cat" >/dev/null 2>&1
expect_exit "export of a name that is no language" 1 $?
"$tool" --help | grep -q "^Usage: setupkit-catalog COMMAND" || fail "--help"
expect_exit "--help" 0 "${PIPESTATUS[0]}"

((failures == 0)) && echo "setupkit-catalog export and import: all passed"
exit $((failures > 0))
