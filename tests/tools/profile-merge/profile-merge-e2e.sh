#!/usr/bin/env bash
# profile-merge end to end: merges on small fixtures, checked by what the profile operations read
# back (profile-dump), and the failures that must leave the destination as it was.
# Needs PROFILE_MERGE and PROFILE_DUMP (paths of the two programs).
set -uo pipefail
merge=${PROFILE_MERGE:?path of profile-merge}
dump=${PROFILE_DUMP:?path of profile-dump}
source "$(dirname "$0")/../../support/lib.sh"

# --- A merge sets, replaces and removes keys, adds sections, keeps what only the destination holds.
mkdir "$work/merge"
cat >"$work/merge/update.ini" <<'EOF'
; shipped with the 2.1 update
[Paths]
DataDir=D:\Product\Data
LogDir=
[Options]
Language=de
Telemetry=
NeverThere=
[Empty]
[Added]
Padded=" spaced value "
EOF
cat >"$work/merge/product.ini" <<'EOF'
[Options]
Language=en
Theme=dark
Telemetry=on
[Paths]
LogDir=C:\logs
Cache=C:\cache
[Only]
x=1
EOF
cat >"$work/merge/expected" <<'EOF'
[Options]
Language="de"
Theme="dark"
[Paths]
Cache="C:\cache"
DataDir="D:\Product\Data"
[Only]
x="1"
[Added]
Padded=" spaced value "
EOF
"$merge" "$work/merge/update.ini" "$work/merge/product.ini"
expect_exit merge 0 $?
"$dump" "$work/merge/product.ini" >"$work/merge/got"
expect_same merge "$work/merge/got" "$work/merge/expected"

# --- The merged destination keeps its extended attributes and ACL, and gains none.
mkdir "$work/attr"
printf '[Options]\nLanguage=en\n' >"$work/attr/product.ini"
# (POSIX notions: Linux only. Wine keeps DOS attributes in an extended attribute of its own.)
if [[ $system == linux ]] &&
    setfattr -n user.origin -v "shipped 2.0" "$work/attr/product.ini" 2>/dev/null &&
    setfacl -m u:nobody:rw "$work/attr/product.ini" 2>/dev/null; then
    getfattr -d -m - "$work/attr/product.ini" >"$work/attr/expected"
    "$merge" "$work/merge/update.ini" "$work/attr/product.ini"
    expect_exit attributes 0 $?
    getfattr -d -m - "$work/attr/product.ini" >"$work/attr/got"
    expect_same attributes "$work/attr/got" "$work/attr/expected"
    grep -q '^Language=de' "$work/attr/product.ini" || fail "attributes: not merged"
else
    echo "note: the work directory's file system holds no user attributes or ACLs; not checked"
fi

# --- Lists and values far beyond 256 bytes arrive whole: a copy into a new file reads the same.
mkdir "$work/long"
{
    for s in $(seq -w 1 40); do
        printf '[Section-With-A-Long-Name-%s]\nKey%s=value %s\n' "$s" "$s" "$s"
    done
    echo '[ManyKeys]'
    for k in $(seq -w 1 60); do printf 'A-Rather-Long-Key-Name-%s=%s\n' "$k" "$k"; done
    echo '[LongValues]'
    for n in 254 255 256 257 1000 5000; do
        printf 'Len%s=%s\n' "$n" "$(head -c "$n" /dev/zero | tr '\0' 'v')"
    done
} >"$work/long/source.ini"
"$merge" "$work/long/source.ini" "$work/long/copy.ini"
expect_exit long 0 $?
"$dump" "$work/long/source.ini" >"$work/long/expected"
"$dump" "$work/long/copy.ini" >"$work/long/got"
expect_same long "$work/long/got" "$work/long/expected"
grep -q '^\[Section-With-A-Long-Name-40\]$' "$work/long/expected" ||
    fail "long: the fixture's last section is not read back by profile-dump"

# --- Source and destination the same file: values stay, keys with empty values go.
mkdir "$work/same"
printf '[A]\nkeep=1\ndrop=\n[B]\ngone=\nstay=yes\n' >"$work/same/self.ini"
printf '[A]\nkeep="1"\n[B]\nstay="yes"\n' >"$work/same/expected"
"$merge" "$work/same/self.ini" "$work/same/self.ini"
expect_exit same 0 $?
"$dump" "$work/same/self.ini" >"$work/same/got"
expect_same same "$work/same/got" "$work/same/expected"

# --- A UTF-8 byte-order mark is no part of the first line: the first section of either file is
# found (no second [A] added, source's [A] merged) and the destination keeps its mark.
mkdir "$work/bom"
printf '\xef\xbb\xbf[A]\nk=1\n[B]\nj=2\n' >"$work/bom/source.ini"
printf '\xef\xbb\xbf[A]\r\nk=0\r\n' >"$work/bom/dest.ini"
printf '\xef\xbb\xbf[A]\r\nk=1\r\n[B]\r\nj=2\r\n' >"$work/bom/expected"
"$merge" "$work/bom/source.ini" "$work/bom/dest.ini"
expect_exit bom 0 $?
expect_same bom "$work/bom/dest.ini" "$work/bom/expected"

# --- A line with an empty key name is no entry: the keys after it in its section are merged all
# the same (the system's list holds it as an empty name, which must not end the walk).
mkdir "$work/emptykey"
printf '[A]\nfirst=1\n=novalue\nsecond=2\n  =x\nthird=3\n[B]\n=\nlast=4\n' >"$work/emptykey/source.ini"
printf '[A]\nfirst="1"\nsecond="2"\nthird="3"\n[B]\nlast="4"\n' >"$work/emptykey/expected"
"$merge" "$work/emptykey/source.ini" "$work/emptykey/dest.ini"
expect_exit "empty key name" 0 $?
"$dump" "$work/emptykey/dest.ini" >"$work/emptykey/got"
expect_same "empty key name" "$work/emptykey/got" "$work/emptykey/expected"

# --- A merge removes nothing but its own temporary file: files beside the destination whose names
# look like a temporary file's, whatever their attributes, stay as they are, and so does a source
# so named (the first row is the source). Rows: name | attributes (attrib's flags).
if [[ $system == windows ]]; then
    mkdir "$work/others"
    printf '[Keep]\nme=1\n' >"$work/others/dst.ini"
    while IFS='|' read -r name flags; do
        printf '[S]\nk=%s\n' "$name" >"$work/others/$name"
        [[ -n $flags ]] && set_attributes "$work/others/$name" "$flags"
    done <<'ROWS'
~dst.ini.1.tmp|
~dst.ini.abc.tmp|
~DST.INI.cafe.TMP|
~dst.ini.2.tmp|+r
~dst.ini.3.tmp|+h
~dst.ini.4.tmp|+s
~setupkit-0123456789abcdef.tmp|
~setupkit-0123456789abcdef.origin|
ROWS
    (cd "$work/others" && ls -A | sort) >"$work/others.before"
    "$merge" "$work/others/~dst.ini.1.tmp" "$work/others/dst.ini" 2>"$work/others.stderr"
    expect_exit "others beside the destination" 0 $?
    (cd "$work/others" && ls -A | sort) >"$work/others.after"
    expect_same "others beside the destination" "$work/others.after" "$work/others.before"
    grep -q '^k=~dst.ini.1.tmp' "$work/others/dst.ini" || fail "others: the source was not merged"
    for f in "$work/others/"~*; do
        grep -qxF "k=$(basename "$f")" "$f" || fail "others: $(basename "$f") was changed"
    done
fi

# --- Sources that only remove or name empty sections leave a missing destination missing.
mkdir "$work/nothing"
n=0
for text in '[Empty]\n' '[Gone]\nold=\n' '; only a comment\n'; do
    n=$((n + 1))
    printf "$text" >"$work/nothing/src$n.ini"
    "$merge" "$work/nothing/src$n.ini" "$work/nothing/dst$n.ini"
    expect_exit "nothing to write $n" 0 $?
    [[ ! -e $work/nothing/dst$n.ini ]] || fail "nothing to write $n: destination created"
done

# --- How the command line names the files. Arguments are joined with single spaces and split
# on spaces only. Each row: name | expected exit code | arguments (one per |-separated field,
# S = the source, D = the destination) | whether D must exist afterwards.
mkdir "$work/args"
expect_run() { # NAME WANT GOT CREATED(yes|no): the exit code, and whether $D exists
    expect_exit "$1" "$2" "$3"
    if [[ $4 == yes ]]; then
        [[ -f $D ]] || fail "$1: destination not created"
    else
        [[ ! -e $D ]] || fail "$1: destination created"
    fi
}
printf '[S]\nk=v\n' >"$work/args/src.ini"
S=$work/args/src.ini
D=$work/args/dst.ini
while IFS='|' read -r name want created args; do
    rm -f "$D" "$work/args/extra"
    eval "set -- $args"
    "$merge" "$@" 2>"$work/args/stderr"
    expect_run "args $name" "$want" $? "$created"
    if [[ $want == 2 ]]; then
        [[ $(message_of "$work/args/stderr") == 'profile-merge: usage: profile-merge SOURCE DESTINATION' ]] ||
            fail "args $name: stderr is not the usage line: $(cat -v "$work/args/stderr")"
    fi
    [[ ! -e $work/args/extra ]] || fail "args $name: a third name was used"
done <<'EOF'
two names|0|yes|"$S" "$D"
spaces around names|0|yes|"  $S" "$D   "
third name ignored|0|yes|"$S" "$D" "$work/args/extra"
no names|2|no|
one name|2|no|"$S"
tab does not separate|2|no|"$S	$D"
missing source|0|no|"$work/args/none.ini" "$D"
EOF

# A missing source merges nothing and still ends 0 (installers rely on it), but says so: a typo
# in its name shows.
"$merge" "$work/args/none.ini" "$D" 2>"$work/args/stderr"
expect_exit "missing source" 0 $?
[[ $(message_of "$work/args/stderr") == "profile-merge: $work/args/none.ini: source not found, nothing merged" ]] ||
    fail "missing source: stderr is not the one line naming it: $(cat "$work/args/stderr")"

# --help and --version answer on stdout with exit code 0; a file named --help is a source all
# the same (one name alone is then a bad command line).
for option in --help --version; do
    (cd "$work/args" && "$merge" "$option" >"$work/args/stdout" 2>"$work/args/stderr")
    expect_exit "$option" 0 $?
    [[ ! -s $work/args/stderr ]] || fail "$option: wrote to stderr: $(cat "$work/args/stderr")"
done
(cd "$work/args" && "$merge" --help) | tr -d '\r' | grep -q '^Usage: profile-merge SOURCE DESTINATION$' ||
    fail "--help: no usage line on stdout"
(cd "$work/args" && "$merge" --version) | tr -d '\r' | grep -q '^profile-merge (setupkit) [0-9]' ||
    fail "--version: no version line on stdout"
touch "$work/args/--help"
(cd "$work/args" && "$merge" --help >"$work/args/stdout" 2>/dev/null)
expect_exit "--help beside a file of that name" 2 $?
[[ ! -s $work/args/stdout ]] || fail "--help beside a file of that name: answered on stdout"
rm -f "$work/args/--help"

# Names that only POSIX file systems hold: a link that runs the program under another name, and
# control characters in a file name (Windows refuses such names itself).
if [[ $system == linux ]]; then
    # Messages go under the name the program was run by.
    ln -s "$merge" "$work/args/merge-alias"
    "$work/args/merge-alias" "$S" 2>"$work/args/stderr"
    expect_exit "args under another name" 2 $?
    [[ $(message_of "$work/args/stderr") == 'merge-alias: usage: merge-alias SOURCE DESTINATION' ]] ||
        fail "args under another name: $(cat "$work/args/stderr")"

    # A file name from the command line is outside text: control characters in it reach stderr as
    # '?' (ASCII in the C locale), so a name cannot drive the terminal.
    mkdir -p "$work/hostile"
    hostile=$work/hostile/$'a\e]2;x\ab\x9b.d'
    mkdir "$hostile"
    LC_ALL=C "$merge" "$hostile" "$D" 2>"$work/hostile.stderr"
    expect_exit "hostile source name" 1 $?
    [[ $(message_of "$work/hostile.stderr") == "profile-merge: cannot read $work/hostile/a?]2;x?b?.d: is a directory" ]] ||
        fail "hostile source name: $(cat -v "$work/hostile.stderr")"
fi

# --- Raw command lines, where the system hands the program one (Windows, through a launcher):
# the argument text is formed by the start-up's rules. Rows: name | expected exit code | whether
# D must exist afterwards | the raw line, where {P} is the quoted program name, {S} and {D} the
# two files and \t a tab.
if [[ -n ${PROFILE_MERGE_RAW:-} ]]; then
    while IFS='|' read -r name want created line; do
        rm -f "$D"
        line=${line//\{P\}/\"profile-merge.exe\"}
        line=${line//\{S\}/$S}
        line=${line//\{D\}/$D}
        line=${line//\\t/$'\t'}
        "$PROFILE_MERGE_RAW" "$line" 2>"$work/args/stderr"
        expect_run "raw $name" "$want" $? "$created"
    done <<'EOF'
quoted name, blank|0|yes|{P} {S} {D}
quoted name, first file at once|0|yes|{P}{S} {D}
quoted name, tab and blanks after it|0|yes|{P}\t  {S} {D}
unquoted name|0|yes|profile-merge.exe {S} {D}
line starting with a blank|0|yes| {S} {D}
tab between the files|2|no|{P} {S}\t{D}
name without closing quote|2|no|"profile-merge.exe {S} {D}
name alone|2|no|{P}
EOF
fi

# --- Failures: a message naming the file and the reason, exit code 1, the destination exactly as
# it was and no stray file beside it. Each case prepares $src and $dst in its own directory.
original='[Keep]
me=1
'
printf '[S]\nk=v\n' >"$work/source.ini"
check_failure() { # NAME WHICH(source|destination) REASON COMMAND...
    local name=$1 which=$2 reason=$3 dir=$work/fail-$1
    shift 3
    local listing
    listing=$(ls -A "$dir")
    [[ -f $dst ]] && cp "$dst" "$dir.before"
    "$@" "$src" "$dst" 2>"$dir.stderr"
    expect_exit "$name" 1 $?
    local file=$src
    [[ $which == destination ]] && file=$dst
    local verb=read
    [[ $which == destination ]] && verb=write
    # The file and the reason, never a key: what stops the merge is the file's.
    if [[ -n $reason ]]; then
        [[ $(message_of "$dir.stderr") == "profile-merge: cannot $verb $file: $reason" ]]
    else
        [[ $(wc -l <"$dir.stderr") == 1 ]] && grep -q "^profile-merge: cannot $verb $file: " "$dir.stderr"
    fi || fail "$name: stderr is not the one line \"cannot $verb $file: $reason\": $(cat "$dir.stderr")"
    [[ -f $dst ]] && expect_same "$name" "$dst" "$dir.before"
    [[ "$(ls -A "$dir")" == "$listing" ]] || fail "$name: files beside the destination changed: $(ls -A "$dir")"
}
prepare() { # NAME: a directory holding the original destination
    mkdir -p "$work/fail-$1"
    dst=$work/fail-$1/dst.ini
    printf '%s' "$original" >"$dst"
    src=$work/source.ini
}

prepare source-is-directory
src=$work/fail-source-is-directory/src.d
mkdir "$src"
check_failure source-is-directory source "$(by_system "is a directory" "access denied")" "$merge"

# FIFOs and devices: Linux only (a Windows program sees them only through Wine).
if [[ $system == linux ]]; then
    prepare source-is-fifo
    src=$work/fail-source-is-fifo/src.fifo
    mkfifo "$src"
    check_failure source-is-fifo source "is not a regular file" "$merge"
fi

# Permission bits a Windows program under Wine (run as root) does not see: Linux only.
if [[ $system == linux ]]; then
    prepare source-unreadable
    src=$work/fail-source-unreadable/src.ini
    cp "$work/source.ini" "$src"
    chmod 000 "$src"
    chmod 777 "$work/fail-source-unreadable"
    check_failure source-unreadable source "access denied" as_nobody "$merge"

    prepare destination-directory-read-only
    chmod 555 "$work/fail-destination-directory-read-only"
    chmod 666 "$dst"
    check_failure destination-directory-read-only destination \
        "the directory $work/fail-destination-directory-read-only is not writable (a new file is written beside the old one)" \
        as_nobody "$merge"
fi

# Not writable for its user on Linux; read-only attribute on Windows.
prepare destination-read-only
chmod 777 "$work/fail-destination-read-only"
chmod 444 "$dst"
check_failure destination-read-only destination "$(by_system "the file is read-only" "access denied")" \
    unprivileged "$merge"

# Linux: a file made immutable, and a file on a read-only mount (root only: a mount namespace of
# its own holds a small file system mounted read-only).
if [[ $system == linux ]]; then
    prepare destination-immutable
    if chattr +i "$dst" 2>/dev/null; then
        check_failure destination-immutable destination "the file is immutable" "$merge"
        chattr -i "$dst"
    else
        echo "note: chattr +i not supported here (needs root and a file system with it)"
    fi
    prepare destination-read-only-mount
    if unshare -m true 2>/dev/null; then
        unshare -m bash -c '
            mount -t tmpfs -o size=1m none "$1" && printf "[Keep]\nme=1\n" >"$1/dst.ini" &&
                mount -o remount,ro "$1" && "$2" "$3" "$1/dst.ini"' _ \
            "$work/fail-destination-read-only-mount" "$merge" "$work/source.ini" \
            2>"$work/fail-ro-mount.stderr"
        expect_exit "read-only mount" 1 $?
        [[ $(message_of "$work/fail-ro-mount.stderr") == "profile-merge: cannot write $work/fail-destination-read-only-mount/dst.ini: read-only file system" ]] ||
            fail "read-only mount: $(cat "$work/fail-ro-mount.stderr")"
    else
        echo "note: no mount namespace here (needs root): the read-only mount is not checked"
    fi
fi

# A source that exists but cannot be opened is no missing source. (Linux: these are the POSIX
# layer's own reasons.)
if [[ $system == linux ]]; then
    prepare source-link-loop
    src=$work/fail-source-link-loop/src.ini
    ln -s src.ini "$src"
    check_failure source-link-loop source "too many levels of symbolic links" "$merge"

    prepare source-name-too-long
    src=$work/fail-source-name-too-long/$(printf 'n%.0s' {1..300}).ini
    check_failure source-name-too-long source "name too long" "$merge"
fi

prepare destination-directory-missing
dst=$work/fail-destination-directory-missing/no/such/dst.ini
check_failure destination-directory-missing destination "$(by_system "no such directory" "path not found")" "$merge"

prepare destination-link-loop
dst=$work/fail-destination-link-loop/loop.ini
ln -s loop.ini "$dst"
check_failure destination-link-loop destination "too many levels of symbolic links" "$merge"

prepare destination-is-directory
dst=$work/fail-destination-is-directory/dst.d
mkdir "$dst"
check_failure destination-is-directory destination "$(by_system "is a directory" "access denied")" \
    "$merge"

# Not a file to replace, even for root, who may write to all of them. (Linux only, as above.)
if [[ $system == linux ]]; then
    prepare destination-is-fifo
    dst=$work/fail-destination-is-fifo/dst.fifo
    mkfifo "$dst"
    check_failure destination-is-fifo destination "is not a regular file" "$merge"
    for device in /dev/null /dev/full; do
        prepare "destination-${device#/dev/}"
        dst=$device
        check_failure "destination-${device#/dev/}" destination "is not a regular file" "$merge"
    done
fi

# The temporary file could be made in an append-only directory but neither renamed nor removed:
# the save must find that out before it makes one. (Append-only: Linux only; Windows has no such
# directory.)
attributes="i a"
[[ $system == windows ]] && attributes=i
for attribute in $attributes; do
    prepare "destination-directory-chattr-$attribute"
    if chattr "+$attribute" "$work/fail-destination-directory-chattr-$attribute" 2>/dev/null; then
        check_failure "destination-directory-chattr-$attribute" destination \
            "$(by_system "the directory $work/fail-destination-directory-chattr-$attribute is not writable (a new file is written beside the old one)" "access denied")" \
            "$merge"
        chattr "-$attribute" "$work/fail-destination-directory-chattr-$attribute"
    else
        echo "note: chattr +$attribute not supported here (needs root and a file system with it)"
    fi
done

# Windows names that are no file: each failure said in words (no bare code, no "invalid handle"
# or "invalid parameter"). Rows: which (source or destination); the name; the reason.
if [[ $system == windows ]]; then
    while IFS=';' read -r which name reason; do
        verb=read
        if [[ $which == source ]]; then
            "$merge" "$name" "$work/names-dst.ini" 2>"$work/names.stderr"
        else
            verb=write
            "$merge" "$work/source.ini" "$name" 2>"$work/names.stderr"
        fi
        expect_exit "name $which $name" 1 $?
        [[ $(message_of "$work/names.stderr") == "profile-merge: cannot $verb $name: $reason" ]] ||
            fail "name $which $name: $(message_of "$work/names.stderr")"
    done <<'ROWS'
source;NUL;a device, not a file
source;CON;a device, not a file
source;COM1;a device, not a file
source;C:\t\aux.ini;a device, not a file
source;C:\t\*.ini;a file name cannot hold the wildcards * and ?
source;C:\t\a"b.ini;a file name cannot hold ", <, > or |
destination;NUL;a device, not a file
destination;com1.txt;a device, not a file
destination;C:\t\aux.ini;a device, not a file
destination;C:\t\a?.ini;a file name cannot hold the wildcards * and ?
destination;C:\t\a<b.ini;a file name cannot hold ", <, > or |
destination;\\no-such-server\share\x.ini;path not found
ROWS
    [[ ! -e $work/names-dst.ini ]] || fail "names: a destination was created"
fi

# A file name outside ASCII reaches stderr in the system's code page, whatever the Unix locale
# variables say (Windows programs do not read them; here they say UTF-8, which Wine needs to read
# the name): the ANSI code page (1252 here) when stderr is a file.
if [[ $system == windows ]]; then
    LC_ALL=C.UTF-8 "$merge" "$work/source.ini" "$work/café/x.ini" 2>"$work/cp.stderr"
    expect_exit "code page" 1 $?
    printf 'profile-merge: cannot write %s/caf\xe9/x.ini: path not found\n' "$work" >"$work/cp.expected"
    tr -d '\r' <"$work/cp.stderr" >"$work/cp.got"
    expect_same "code page" "$work/cp.got" "$work/cp.expected"
fi

# Entries the destination cannot hold, said in words with the entry named: a section name with
# "]" reads from "[a]b]" and a key "[bad" from "[bad=1", but neither can be written back. The
# entries merged before it are dropped too: all or nothing.
while IFS='|' read -r name line reason; do
    prepare "entry-refused-$name"
    src=$work/fail-entry-refused-$name.src
    printf '[S]\nk=new\n%b\n' "$line" >"$src"
    check_failure "entry-refused-$name" destination "$reason" "$merge"
done <<'ROWS'
section|[a]b]\nk=v|key "k" of section "a]b" refused: a section name cannot hold "]"
key|[T]\n[bad=1|key "[bad" of section "T" refused: a key name cannot begin with "[" or ";"
ROWS

# A write that fails part-way: the new file would pass the file-size limit (ulimit -f counts
# 1024-byte blocks in bash), so writing it stops with EFBIG.
prepare file-size-limit
{
    printf '%s' "$original"
    echo '[Bulk]'
    for i in $(seq 1 4000); do printf 'key%05d=%s\n' "$i" "some ordinary value $i"; done
} >"$dst"
# A Windows program cannot ignore SIGXFSZ itself under Wine; ignored here, the limit becomes the
# disk-full error that Windows would report.
limited() (
    ulimit -f 64 || exit 125
    [[ $system == windows ]] && trap '' XFSZ
    "$merge" "$@"
)
# (Wine reports the limit as a general failure: no particular reason is checked there.)
check_failure file-size-limit destination "$(by_system "disk full or file too large" "")" limited

# Linux: a drive-letter name is shown with the path it stands for; a file the kernel makes up
# says what it is. Rows: destination | the message after "cannot write", $D standing for the
# drive root.
if [[ $system == linux ]]; then
    mkdir -p "$work/drives/c"
    while IFS='|' read -r name reason; do
        SETUPKIT_DRIVES=$work/drives "$merge" "$work/source.ini" "$name" 2>"$work/drives.stderr"
        expect_exit "destination $name" 1 $?
        [[ $(message_of "$work/drives.stderr") == "profile-merge: cannot write ${reason//\$D/$work/drives}" ]] ||
            fail "destination $name: $(cat "$work/drives.stderr")"
    done <<'ROWS'
c:\tuw\tulex.ini|c:\tuw\tulex.ini ($D/c/tuw/tulex.ini): no such directory
/proc/version|/proc/version: a file the kernel makes up (/proc or /sys), which cannot be replaced
ROWS
fi

# Linux: too few descriptors to open the files (ulimit -n) is said in words, not as a missing
# directory or a bare fault. (Sanitizer runtimes need descriptors of their own: not checked there.)
if [[ $system == linux && $(ldd "$merge" 2>/dev/null) != *libasan* ]]; then
    mkdir -p "$work/fds"
    printf '%s' "$original" >"$work/fds/dst.ini"
    # Only the standard descriptors stay open, so that the loader still finds one.
    (
        for fd in $(ls /proc/$BASHPID/fd); do ((fd > 2)) && eval "exec $fd>&-"; done
        ulimit -n 4 && exec "$merge" "$work/source.ini" "$work/fds/dst.ini"
    ) 2>"$work/fds.stderr"
    expect_exit "descriptor limit" 1 $?
    [[ $(message_of "$work/fds.stderr") =~ ^"profile-merge: cannot "(read|write)" $work/"(source|fds/dst)".ini: too many open files" ]] ||
        fail "descriptor limit: $(cat "$work/fds.stderr")"
    [[ $(cat "$work/fds/dst.ini") == "${original%$'\n'}" ]] || fail "descriptor limit: the destination changed"
fi

# --- Linux: what a merge finds beside its destination and the kinds of files it is given.
if [[ $system == linux ]]; then
    # Files beside the destination that only look like a save's temporary file are a user's or
    # another tool's: a merge leaves them alone. So is a source named like the kit's own.
    mkdir "$work/beside"
    printf '[Options]\nLanguage=en\n' >"$work/beside/tulex.ini"
    others=(.tulex.ini.backup .tulex.ini.202612 .tulex.ini.AbC123 '~tulex.ini.abc.tmp')
    for name in "${others[@]}"; do printf 'mine\n' >"$work/beside/$name"; done
    "$merge" "$work/merge/update.ini" "$work/beside/tulex.ini"
    expect_exit "files beside" 0 $?
    # Even one that carries the kit's mark: a file the merge was given is never a leftover.
    partial_source=$work/beside/.tulex.ini.setupkit-partial-0a1b2c3d4e5f
    printf '[Options]\nTheme=dark\n' >"$partial_source"
    setfattr -n user.setupkit.partial -v "$(stat -c %d:%i "$partial_source")" "$partial_source" 2>/dev/null
    "$merge" "$partial_source" "$work/beside/tulex.ini"
    expect_exit "a source named like a temporary file" 0 $?
    for name in "${others[@]}"; do
        [[ $(cat "$work/beside/$name" 2>/dev/null) == mine ]] || fail "files beside: $name removed or changed"
    done
    [[ -f $partial_source ]] || fail "a source named like a temporary file: removed"
    grep -q '^Theme=dark' "$work/beside/tulex.ini" || fail "a source named like a temporary file: not merged"

    # A source that is no file on disk: a pipe is refused with the reason, a file deleted while
    # open is read.
    mkdir "$work/kinds"
    "$merge" <(printf '[S]\nk=v\n') "$work/kinds/pipe.ini" 2>"$work/kinds/stderr"
    expect_exit "pipe source" 1 $?
    grep -q ': is not a regular file$' "$work/kinds/stderr" || fail "pipe source: $(cat "$work/kinds/stderr")"
    printf '[S]\nk=v\n' | "$merge" /dev/stdin "$work/kinds/stdin.ini" 2>"$work/kinds/stderr"
    expect_exit "standard input source" 1 $?
    grep -q ': is not a regular file$' "$work/kinds/stderr" || fail "standard input source: $(cat "$work/kinds/stderr")"
    printf '[S]\nk=deleted\n' >"$work/kinds/gone.ini"
    exec 8<"$work/kinds/gone.ini"
    rm "$work/kinds/gone.ini"
    "$merge" /dev/fd/8 "$work/kinds/deleted.ini"
    expect_exit "deleted but open source" 0 $?
    exec 8<&-
    grep -qx 'k=deleted' "$work/kinds/deleted.ini" 2>/dev/null || fail "deleted but open source: not merged"

    # Out of memory: a sparse 3 GB file under a 1.5 GB address-space limit (sanitizer builds
    # reserve more than that for themselves: not checked there).
    mkdir "$work/memory"
    truncate -s 3G "$work/memory/huge.ini"
    printf '[Keep]\nme=1\n' >"$work/memory/dst.ini"
    cp "$work/memory/dst.ini" "$work/memory/before"
    if [[ $(ldd "$merge" 2>/dev/null) == *libasan* ]]; then
        echo "note: sanitizer build: the memory limit is not checked"
    else
        for which in source destination; do
            if [[ $which == source ]]; then
                args=("$work/memory/huge.ini" "$work/memory/dst.ini")
            else
                args=("$work/merge/update.ini" "$work/memory/huge.ini")
            fi
            (ulimit -v 1500000 && exec "$merge" "${args[@]}") 2>"$work/memory/stderr"
            expect_exit "out of memory, $which" 1 $?
            [[ $(wc -l <"$work/memory/stderr") == 1 ]] &&
                grep -q "^profile-merge: .*huge.ini: not enough memory$" "$work/memory/stderr" ||
                fail "out of memory, $which: $(head -c 300 "$work/memory/stderr")"
        done
        expect_same "out of memory" "$work/memory/dst.ini" "$work/memory/before"
    fi

    # The directory sync after the rename fails: the merge is in place, and exit code 3 and the
    # message say so (the second fsync is the directory's; the first, the new file's).
    mkdir "$work/sync"
    printf '[Options]\nLanguage=en\n' >"$work/sync/dst.ini"
    # (A leak checker cannot run under a tracer: off for this run of a sanitizer build.)
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=2 \
        "$merge" "$work/merge/update.ini" "$work/sync/dst.ini" 2>"$work/sync/stderr"
    expect_exit "directory sync fails" 3 $?
    grep -q '^Language=de' "$work/sync/dst.ini" || fail "directory sync fails: not merged"
    [[ $(cat "$work/sync/stderr") == "profile-merge: $work/sync/dst.ini: merged, but the change may not survive a power cut (its directory could not be synced)" ]] ||
        fail "directory sync fails: $(cat "$work/sync/stderr")"
    [[ $(ls -A "$work/sync") == $'dst.ini\nstderr' ]] || fail "directory sync fails: $(ls -A "$work/sync")"

    # Another process holds the destination's lock: a word within about a second, then exit 1
    # (SETUPKIT_LOCK_WAIT_MS shortens the 60 s wait for this test).
    mkdir "$work/lock"
    printf '[Options]\nLanguage=en\n' >"$work/lock/dst.ini"
    cp "$work/lock/dst.ini" "$work/lock/before"
    flock "$work/lock/dst.ini" sleep 10 &
    holder=$!
    sleep 0.3
    SETUPKIT_LOCK_WAIT_MS=1500 "$merge" "$work/merge/update.ini" "$work/lock/dst.ini" 2>"$work/lock/stderr"
    expect_exit "lock held" 1 $?
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    [[ $(cat "$work/lock/stderr") == "profile-merge: $work/lock/dst.ini: waiting for another process that is writing it
profile-merge: cannot write $work/lock/dst.ini: file in use by another process" ]] ||
        fail "lock held: $(cat "$work/lock/stderr")"
    expect_same "lock held" "$work/lock/dst.ini" "$work/lock/before"
fi

# --- Root only: a writer who is not the file's owner (a member of its group) would take the file
# over, and maybe its owner's access away: refused, the file as it was.
if [[ $system == linux && $EUID == 0 ]]; then
    mkdir "$work/owner"
    chmod 777 "$work/owner"
    printf '[Options]\nLanguage=en\n' >"$work/owner/dst.ini"
    chown 4321:4322 "$work/owner/dst.ini"
    chmod 660 "$work/owner/dst.ini"
    cp -p "$work/owner/dst.ini" "$work/owner.before"
    cp "$work/merge/update.ini" "$work/owner/update.ini"
    chmod 644 "$work/owner/update.ini"
    mkdir -p "$work/.bin" && cp "$merge" "$work/.bin/" && chmod -R 755 "$work/.bin"
    setpriv --reuid=nobody --regid=nogroup --groups=4322 "$work/.bin/$(basename "$merge")" \
        "$work/owner/update.ini" "$work/owner/dst.ini" 2>"$work/owner.stderr"
    expect_exit "not the owner" 1 $?
    [[ $(cat "$work/owner.stderr") == "profile-merge: cannot write $work/owner/dst.ini: owned by another user (saving it would make it yours)" ]] ||
        fail "not the owner: $(cat "$work/owner.stderr")"
    expect_same "not the owner" "$work/owner/dst.ini" "$work/owner.before"
    [[ $(stat -c %u:%g:%a "$work/owner/dst.ini") == 4321:4322:660 ]] ||
        fail "not the owner: now $(stat -c %u:%g:%a "$work/owner/dst.ini")"
fi

finish
