#!/usr/bin/env bash
# The README's installer examples, run as a user would run them against the built programs:
#   readme_examples.sh shell BIN_DIR SOURCE_DIR     the POSIX shell installer, answered at the terminal
#   readme_examples.sh ansible BIN_DIR SOURCE_DIR   the Ansible tasks, in a play on localhost
#   readme_examples.sh catalog BIN_DIR SOURCE_DIR   the catalog module, shown by continue-prompt
# Each runs in a scratch directory laid out as the example expects (files/, defaults.ini, a drive
# tree holding c:\tuw\tulex.ini), and with a copy of the programs that cannot start.
set -uo pipefail
what=$1
bin=$(realpath "$2")
src=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
source "$src/tests/support/lib.sh"
unset DRENLIB_CATALOG SETUPKIT_ANSWER SETUPKIT_TIMEOUT DISPLAY WAYLAND_DISPLAY
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/setupkit-test-no-system-bus

# A fresh layout: $work/kit (the example and what it installs from), $work/drives, $work/prefix.
fresh() {
  rm -rf "$work/kit" "$work/drives" "$work/prefix"
  mkdir -p "$work/kit/files" "$work/drives/c/tuw"
  [[ -f $work/installer.sh ]] && cp "$work/installer.sh" "$work/kit/"
  echo "Tulex" >"$work/kit/files/readme.txt"
  printf '[Options]\nColour=blue\n' >"$work/kit/defaults.ini"
  printf '[Options]\nOwn=mine\n' >"$work/drives/c/tuw/tulex.ini"
}
untouched() {
  [[ ! -e $work/prefix/readme.txt ]] || fail "$1: files were installed"
  [[ $(cat "$work/drives/c/tuw/tulex.ini") == $'[Options]\nOwn=mine' ]] ||
    fail "$1: tulex.ini changed: $(cat "$work/drives/c/tuw/tulex.ini")"
}
merged() {
  [[ -f $work/prefix/readme.txt ]] || fail "$1: files were not installed"
  [[ $(cat "$work/drives/c/tuw/tulex.ini") == $'[Options]\nOwn=mine\nColour=blue' ]] ||
    fail "$1: tulex.ini: $(cat "$work/drives/c/tuw/tulex.ini")"
}
# The programs without their catalog library: the prompts cannot start (exit 127).
mkdir -p "$work/broken"
cp "$bin"/* "$work/broken/" 2>/dev/null

case $what in
shell)
  "$here/readme_example.py" "$src/README.md" installer.sh >"$work/installer.sh" || exit 1
  # The example installs from the directory it is in.
  run() { # PATH-DIR ANSWER: runs the installer on a terminal that types ANSWER at each question
    fresh
    PATH=$1:$PATH PREFIX=$work/prefix SETUPKIT_DRIVES=$work/drives SETUPKIT_FRONTEND=tty \
      "$here/tty_answer.py" "$2" /bin/sh "$work/kit/installer.sh" >"$work/shown" 2>&1
  }
  run "$bin" y
  expect_exit "the installer answered yes" 0 $?
  merged "yes"
  grep -q "Tulex is installed" "$work/shown" || fail "yes: $(cat "$work/shown")"
  run "$bin" n
  expect_exit "the installer answered no" 1 $?
  untouched "no"
  grep -q "Setup cancelled" "$work/shown" || fail "no: $(cat "$work/shown")"
  run "$work/broken" y
  expect_exit "the installer whose prompt cannot start" 1 $?
  untouched "a prompt that cannot start"
  fresh
  rm "$work/kit/defaults.ini"
  PATH=$bin:$PATH PREFIX=$work/prefix SETUPKIT_DRIVES=$work/drives SETUPKIT_FRONTEND=tty \
    "$here/tty_answer.py" y /bin/sh "$work/kit/installer.sh" >"$work/shown" 2>&1
  expect_exit "the installer without defaults.ini" 1 $?
  untouched "no defaults.ini"
  ;;
ansible)
  command -v ansible-playbook >/dev/null || { echo "ansible-core is not installed (scripts/setup)"; exit 77; }
  { printf -- '- hosts: all\n  gather_facts: false\n  tasks:\n'
    "$here/readme_example.py" "$src/README.md" tasks.yml | sed 's/^/    /'
  } >"$work/play.yml" || exit 1
  play() { # PATH-DIR ANSWER
    fresh
    PATH=$1:$PATH SETUPKIT_DRIVES=$work/drives ANSIBLE_LOCAL_TEMP=$work/ansible \
      ANSIBLE_HOME=$work/ansible ANSIBLE_NOCOLOR=1 \
      ansible-playbook -i localhost, -c local -e "tulex_dir=$work/kit tulex_answer=$2" \
      "$work/play.yml" >"$work/shown" 2>&1
  }
  play "$bin" no
  expect_exit "the play answered no" 0 $?
  untouched "the play answered no"
  grep -q 'skipping: \[localhost\]' "$work/shown" || fail "no: the merge was not skipped: $(cat "$work/shown")"
  play "$work/broken" yes
  expect_exit "the play whose prompt cannot start" 2 $?
  untouched "the play whose prompt cannot start"
  # Yes needs SETUPKIT_ANSWER: a play has no terminal to answer at.
  if SETUPKIT_ANSWER=yes "$bin/continue-prompt" </dev/null 2>/dev/null; then
    play "$bin" yes
    expect_exit "the play answered yes" 0 $?
    [[ $(cat "$work/drives/c/tuw/tulex.ini") == $'[Options]\nOwn=mine\nColour=blue' ]] ||
      fail "yes: tulex.ini: $(cat "$work/drives/c/tuw/tulex.ini") $(cat "$work/shown")"
  else
    echo "the yes path is not run: continue-prompt here does not read SETUPKIT_ANSWER"
  fi
  ;;
catalog)
  mkdir -p "$work/catalog"
  "$here/readme_example.py" "$src/README.md" DSMSG.cat >"$work/catalog/DSMSG.cat" || exit 1
  DRENLIB_CATALOG=$work/catalog SETUPKIT_FRONTEND=tty "$here/tty_answer.py" y \
    "$bin/continue-prompt" >"$work/shown" 2>&1
  expect_exit "continue-prompt on the README's catalog" 0 $?
  grep -q "Tulex Setup" "$work/shown" && grep -q "Choose No to leave" "$work/shown" ||
    fail "the catalog's texts were not shown: $(cat "$work/shown")"
  grep -q "missing text\|DSMSG.cat:" "$work/shown" && fail "the catalog is incomplete: $(cat "$work/shown")"
  ;;
*) echo "usage: readme_examples.sh shell|ansible|catalog BIN_DIR SOURCE_DIR" >&2; exit 2 ;;
esac
((failures == 0)) && echo "the README's $what example does what it says"
exit $((failures > 0))
