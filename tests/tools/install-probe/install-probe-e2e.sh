#!/usr/bin/env bash
# install-probe end to end: the decision table over the two status files, found through a
# temporary drive root (c:\windows\tulex.ini -> $SETUPKIT_DRIVES/c/windows/tulex.ini).
# Needs INSTALL_PROBE (path of the program).
set -uo pipefail
probe=${INSTALL_PROBE:?path of install-probe}
source "$(dirname "$0")/../../support/lib.sh"

# Writes one status file: "-" for no file, "dir" for a directory in its place, "loop" for a
# symbolic link to itself, otherwise "ABORT,SUCCESS" where an empty field leaves the key out and
# a trailing ",000" makes the file unreadable.
status_file() {
    local path=$1 values=$2
    mkdir -p "$(dirname "$path")"
    case $values in
    -) return ;;
    dir) mkdir "$path" && return ;;
    loop) ln -s "$(basename "$path")" "$path" && return ;;
    *,000)
        status_file "$path" "${values%,000}"
        chmod 000 "$path"
        return
        ;;
    esac
    local abort=${values%%,*} success=${values#*,}
    {
        echo '[INSTALL]'
        [[ -n $abort ]] && echo "InstallAborted=$abort"
        [[ -n $success ]] && echo "Success=$success"
    } >"$path"
}

# A file that exists but cannot be read counts as holding neither key, with one warning line
# naming it and the reason; a missing one is silent.
# name | first file | second file | expected exit code | the warning expected, if any | on
# Windows: "linux" for a case of POSIX notions (permission bits Wine run as root does not see,
# symbolic links), otherwise the warning Windows gives where it differs
n=0
while IFS='|' read -r name first second want warning windows; do
    if [[ $system == windows && -n $windows ]]; then
        [[ $windows == linux ]] && continue
        warning=$windows
    fi
    n=$((n + 1))
    drives=$work/case$n
    mkdir "$drives"
    status_file "$drives/c/windows/tulex.ini" "$first"
    status_file "$drives/c/tuw/tulex.ini" "$second"
    before=$(cd "$drives" && find . -type f -exec md5sum {} + | sort)
    SETUPKIT_DRIVES=$drives unprivileged "$probe" ignored arguments 2>"$drives.stderr"
    expect_exit "$name" "$want" $?
    after=$(cd "$drives" && find . -type f -exec md5sum {} + | sort)
    [[ "$before" == "$after" ]] || fail "$name: a status file changed"
    # Linux: a drive-letter name is shown with the path it stands for.
    if [[ $system == linux ]]; then
        warning=${warning/'c:\windows\tulex.ini:'/"c:\windows\tulex.ini ($drives/c/windows/tulex.ini):"}
        warning=${warning/'c:\tuw\tulex.ini:'/"c:\tuw\tulex.ini ($drives/c/tuw/tulex.ini):"}
    fi
    if [[ -z $warning ]]; then
        [[ ! -s $drives.stderr ]] || fail "$name: wrote to stderr: $(cat "$drives.stderr")"
    elif [[ $(message_of "$drives.stderr") != "$warning" ]]; then
        fail "$name: stderr is not the one line \"$warning\": $(cat "$drives.stderr")"
    fi
done <<'EOF'
neither file|-|-|0
success in both|0,1|,1|2
success only in the first, no second file|,1|-|0
success only in the second|,0|,1|0
abort in the first despite success|1,1|,1|1
abort in the second despite success|0,1|1,1|1
abort in the first alone|1,|-|1
abort other than 1 is no abort|2,1|99,1|2
success of 2 is no success|,2|,1|0
stored 99 is like no key|99,99|,1|0
abort written with a sign|+1,1|,1|1
abort written in hexadecimal|0,1|0x1,1|1
abort wrapped modulo 2^32 upward|4294967297,|-|1
abort wrapped modulo 2^32 downward|-|-4294967295,|1
0X1 and -1 are no abort|0X1,1|-1,1|2
success quoted, with a comment after it, with a leading zero|,"1"|,1 ; done|2
success as 0x0001 and as 01|,0x0001|,01|2
empty values read as the default|,|,|0
section present without keys|,|0,1|0
first file is a directory|dir|1,1|1|install-probe: cannot read c:\windows\tulex.ini: is a directory|install-probe: cannot read c:\windows\tulex.ini: access denied
first file unreadable|1,1,000|,1|0|install-probe: cannot read c:\windows\tulex.ini: access denied|linux
second file a link loop|,1|loop|0|install-probe: cannot read c:\tuw\tulex.ini: too many levels of symbolic links|linux
EOF

# The section must be "INSTALL": the same keys elsewhere do not count.
drives=$work/other-section
mkdir -p "$drives/c/windows" "$drives/c/tuw"
printf '[SETUP]\nSuccess=1\n' >"$drives/c/windows/tulex.ini"
printf '[INSTALL]\nSuccess=1\n' >"$drives/c/tuw/tulex.ini"
SETUPKIT_DRIVES=$drives "$probe"
expect_exit "keys in another section" 0 $?

# --help and --version answer on stdout with exit code 0 and read no status file; any other
# argument is ignored as before.
drives=$work/options
mkdir -p "$drives"
for option in --help --version; do
    SETUPKIT_DRIVES=$drives "$probe" "$option" >"$drives.stdout" 2>"$drives.stderr"
    expect_exit "$option" 0 $?
    [[ ! -s $drives.stderr ]] || fail "$option: wrote to stderr: $(cat "$drives.stderr")"
    [[ -s $drives.stdout ]] || fail "$option: said nothing on stdout"
done
SETUPKIT_DRIVES=$drives "$probe" --help | tr -d '\r' | grep -q '^Usage: install-probe$' || fail "--help: no usage line"
SETUPKIT_DRIVES=$drives "$probe" --version | tr -d '\r' | grep -q '^install-probe (setupkit) [0-9]' ||
    fail "--version: no version line"

# Linux: a drive root (SETUPKIT_DRIVES) that is no directory is said once, naming it; the answer
# stays that of two missing files.
if [[ $system == linux ]]; then
    while IFS='|' read -r name kind reason; do
        root=$work/root-$kind
        [[ $kind == file ]] && touch "$root"
        SETUPKIT_DRIVES=$root "$probe" 2>"$work/root.stderr"
        expect_exit "drive root $name" 0 $?
        [[ $(message_of "$work/root.stderr") == "install-probe: $root (SETUPKIT_DRIVES): $reason" ]] ||
            fail "drive root $name: $(cat "$work/root.stderr")"
    done <<'ROWS'
missing|missing|no such directory, so no drive-letter name can be found
a file|file|not a directory, so no drive-letter name can be found
ROWS
fi

# A UTF-8 byte-order mark before [INSTALL] hides nothing.
drives=$work/bom
mkdir -p "$drives/c/windows" "$drives/c/tuw"
printf '\xef\xbb\xbf[INSTALL]\r\nSuccess=1\r\n' >"$drives/c/windows/tulex.ini"
printf '\xef\xbb\xbf[INSTALL]\r\nSuccess=1\r\n' >"$drives/c/tuw/tulex.ini"
SETUPKIT_DRIVES=$drives "$probe"
expect_exit "byte-order mark, success in both" 2 $?
printf '\xef\xbb\xbf[INSTALL]\nInstallAborted=1\n' >"$drives/c/tuw/tulex.ini"
SETUPKIT_DRIVES=$drives "$probe"
expect_exit "byte-order mark, abort in the second" 1 $?

# Out of memory: a sparse 3 GB status file under a 1.5 GB address-space limit counts as
# unreadable, with one line saying why (Linux; sanitizer builds reserve more than the limit).
if [[ $system == linux ]]; then
    drives=$work/memory
    mkdir -p "$drives/c/windows" "$drives/c/tuw"
    truncate -s 3G "$drives/c/windows/tulex.ini"
    printf '[INSTALL]\nSuccess=1\n' >"$drives/c/tuw/tulex.ini"
    if [[ $(ldd "$probe" 2>/dev/null) == *libasan* ]]; then
        echo "note: sanitizer build: the memory limit is not checked"
    else
        (ulimit -v 1500000 && SETUPKIT_DRIVES=$drives exec "$probe") 2>"$drives.stderr"
        expect_exit "out of memory" 0 $?
        [[ $(cat "$drives.stderr") == "install-probe: cannot read c:\\windows\\tulex.ini ($drives/c/windows/tulex.ini): not enough memory" ]] ||
            fail "out of memory: $(head -c 300 "$drives.stderr")"
    fi
fi

finish
