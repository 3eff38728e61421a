# Shared by the tools' end-to-end drivers: a private work directory, failure counting, and
# running a program as an unprivileged user (root ignores permission bits).

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
    chattr -R -ia "$work" 2>/dev/null
    chmod -R u+rwX "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_exit NAME WANT GOT: records a failure when an exit code differs.
expect_exit() {
    [[ "$3" == "$2" ]] || fail "$1: exit code $3, expected $2"
}

# expect_same NAME FILE_A FILE_B: records a failure, with a diff, when two files differ.
expect_same() {
    if ! cmp -s "$2" "$3"; then
        fail "$1: $2 differs from $3"
        diff -u "$3" "$2" | head -20 >&2
    fi
}

# as_nobody PROGRAM ARGS...: runs a copy of PROGRAM as user nobody. The copy lies in the work
# directory, which nobody can reach wherever the build tree is.
as_nobody() {
    local program=$1
    shift
    mkdir -p "$work/.bin"
    chmod 755 "$work/.bin"
    cp "$program" "$work/.bin/"
    chmod 755 "$work/.bin/$(basename "$program")"
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/.bin/$(basename "$program")" "$@"
}

# The system the programs under test are built for: linux, or windows when the drivers run the
# Windows build under Wine (tests/windows). Wine runs them as the calling user, here root, which
# sees no permission bits, but it shows a file without write permission as read-only.
system=${SK_SYSTEM:-linux}

# unprivileged PROGRAM ARGS...: as_nobody on Linux; the program itself on Windows.
unprivileged() {
    if [[ $system == windows ]]; then
        "$@"
    else
        as_nobody "$@"
    fi
}

# by_system LINUX WINDOWS: the one of the two that holds for the system under test (a reason the
# system itself gives, where the two differ).
by_system() {
    if [[ $system == windows ]]; then
        echo "$2"
    else
        echo "$1"
    fi
}

# set_attributes FILE FLAGS: Windows only: sets a file's attributes with the system's attrib
# (FLAGS as attrib takes them: +r, +h, +s).
set_attributes() {
    wine attrib "$2" "Z:${1//\//\\}" >/dev/null 2>&1 || fail "attrib $2 $1 failed"
}

# message_of FILE: what a program wrote to FILE, without the CR that Windows puts before each
# line feed of a text stream.
message_of() {
    tr -d '\r' <"$1"
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
