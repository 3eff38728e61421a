#!/usr/bin/env bash
# setupkit-catalog show in several language environments: the title and body exactly as the
# prompt joins them, each text from the first language that has it (at last the base), and the
# file each came from; gettext's rules choose the languages.
# Needs SETUPKIT_CATALOG (path of the program).
set -uo pipefail
tool=${SETUPKIT_CATALOG:?path of setupkit-catalog}
source "$(dirname "$0")/../../support/lib.sh"

cat=$work/catalog
mkdir -p "$cat/de" "$cat/fr" "$cat/pt"
printf '%s\n' '1601 Setup' '1602 One.' '1603 Two.' '1604 Three.' '1605 Go on?' '1606 Yes or No.' \
  >"$cat/DSMSG.cat"
printf '%s\n' '1601 Einrichtung' '1605 Weiter?' >"$cat/de/DSMSG.cat"
printf '%s\n' '1601 Installation' >"$cat/fr/dsmsg.cat"
printf '%s\n' '1602 Um.' >"$cat/pt/DSMSG.cat"

# show_in ENV... : the output of show DSMSG with only the given locale variables set.
show_in() {
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "$@" "$tool" show DSMSG "$cat"
}

# German: its two texts, the rest from the base, and the body's line feeds as the prompt has them.
show_in LANG=de_DE.UTF-8 >"$work/out" 2>"$work/err"
expect_exit "show in German" 0 $?
cat >"$work/want" <<WANT
continue-prompt, module DSMSG
languages: de_DE de, then the base

title:
Einrichtung

body:
One.

Two.

Three.

Weiter?


Yes or No.


sources:
1601 $cat/de/DSMSG.cat
1602 $cat/DSMSG.cat
1603 $cat/DSMSG.cat
1604 $cat/DSMSG.cat
1605 $cat/de/DSMSG.cat
1606 $cat/DSMSG.cat
WANT
expect_same "show in German" "$work/out" "$work/want"
[[ -s $work/err ]] && fail "show in German said: $(cat "$work/err")"

# LANGUAGE's list comes first, per message: the French title, then German, then the base.
show_in LANGUAGE=fr:de LANG=de_DE.UTF-8 >"$work/out"
grep -qx "languages: fr de, then the base" "$work/out" &&
  grep -qx "Installation" "$work/out" && grep -qx "1601 $cat/fr/dsmsg.cat" "$work/out" &&
  grep -qx "1605 $cat/de/DSMSG.cat" "$work/out" && grep -qx "1602 $cat/DSMSG.cat" "$work/out" ||
  fail "LANGUAGE=fr:de: $(cat "$work/out")"

# The C locale means the base, whatever LANGUAGE says.
show_in LANGUAGE=de LC_ALL=C >"$work/out"
grep -qx "languages: none, the base only" "$work/out" && grep -qx "Setup" "$work/out" &&
  ! grep -q "/de/" "$work/out" || fail "LC_ALL=C: $(cat "$work/out")"

# A country's name falls back to its language: pt_BR finds pt.
show_in LC_MESSAGES=pt_BR.UTF-8 LANG=en_US.UTF-8 >"$work/out"
grep -qx "1602 $cat/pt/DSMSG.cat" "$work/out" && grep -qx "Um." "$work/out" ||
  fail "LC_MESSAGES=pt_BR: $(cat "$work/out")"

# A text no file has is the prompt's placeholder.
sed -i '/^1604 /d' "$cat/DSMSG.cat"
show_in LANG=C >"$work/out"
grep -qx "\[missing text DSMSG 1604\]" "$work/out" &&
  grep -qx "1604 no file has it: a placeholder" "$work/out" || fail "placeholder: $(cat "$work/out")"

# A body over its buffer: what it loses.
a1000=$(printf '%01000d' 0)
printf '1601 Setup\n1602 %s\n1603 %s\n1604 %s\n1605 %s\n1606 %s\n' \
  "$a1000" "$a1000" "$a1000" "$a1000" "$a1000" >"$cat/DSMSG.cat"
show_in LANG=C >"$work/out"
grep -qx "the body is cut at 3999 bytes: message 1605 loses its last 7 of 1000 bytes, message 1606 is left out" \
  "$work/out" || fail "cut body: $(tail -3 "$work/out")"

# A module no prompt shows.
"$tool" show OTHER "$cat" >/dev/null 2>"$work/err"
expect_exit "show OTHER" 1 $?
grep -qx "setupkit-catalog: OTHER: no prompt shows this module (INSNOTE, DSMSG, INSSD)" "$work/err" ||
  fail "show OTHER: $(cat "$work/err")"

((failures == 0)) && echo "setupkit-catalog show: all passed"
exit $((failures > 0))
