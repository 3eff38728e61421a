#!/usr/bin/env bash
# profile-merge under Wine, when another writer holds the destination: it says within about a
# second that it waits and for which file, merges once the other is done, and gives up at the
# limit with exit code 1 and "file in use by another process", the destination as it was.
# Needs PROFILE_MERGE (run directly) and HOLD_LOCK (the hold-lock helper).
set -uo pipefail
merge=${PROFILE_MERGE:?path of profile-merge}
hold_lock=${HOLD_LOCK:?path of hold-lock.exe}
source "$(dirname "$0")/../../../support/lib.sh"

printf '[S]\nk=v\n' >"$work/src.ini"
printf '[Keep]\r\nme=1\r\n' >"$work/dst.ini"
cp "$work/dst.ini" "$work/before"

# hold SECONDS: holds the destination's lock (through its other spelling, as a check that the
# spelling does not matter) and returns once it is held.
hold() {
    wine-run "$hold_lock" "Z:${work//\//\\}\\DST.INI" "$1" >"$work/holder.out" 2>&1 &
    holder=$!
    for _ in $(seq 1 100); do
        grep -q locked "$work/holder.out" && return
        sleep 0.1
    done
    fail "the helper did not take the lock: $(cat "$work/holder.out")"
}

# --- A short wait: the notice comes while the holder still holds (the program's own start under
# Wine takes a second or two of that), then the merge.
hold 12
start=$(date +%s%N)
"$merge" "$work/src.ini" "$work/dst.ini" 2>"$work/stderr" &
merger=$!
notice="profile-merge: $work/dst.ini: waiting for another process that is writing it"
for _ in $(seq 1 80); do
    [[ -s $work/stderr ]] && break
    sleep 0.1
done
noticed=$((($(date +%s%N) - start) / 1000000))
[[ $(message_of "$work/stderr") == "$notice" ]] || fail "no notice: $(cat -v "$work/stderr")"
((noticed < 8000)) || fail "the notice came after ${noticed} ms"
wait "$merger"
expect_exit "short wait" 0 $?
waited=$((($(date +%s%N) - start) / 1000000))
((waited >= 8000)) || fail "the merge did not wait for the holder (${waited} ms)"
grep -q '^k=' "$work/dst.ini" || fail "short wait: not merged"
wait "$holder"

# --- A holder that does not let go: the merge gives up at the limit (SETUPKIT_LOCK_WAIT_MS
# shortens the 60 s for this test, as on Linux).
cp "$work/before" "$work/dst.ini"
hold 20
start=$(date +%s%N)
SETUPKIT_LOCK_WAIT_MS=4000 "$merge" "$work/src.ini" "$work/dst.ini" 2>"$work/stderr"
expect_exit "long wait" 1 $?
waited=$((($(date +%s%N) - start) / 1000000))
((waited >= 4000 && waited <= 12000)) || fail "gave up after ${waited} ms, not 4 s"
[[ $(message_of "$work/stderr") == "$notice
profile-merge: cannot write $work/dst.ini: file in use by another process" ]] ||
    fail "long wait: $(cat -v "$work/stderr")"
expect_same "long wait" "$work/dst.ini" "$work/before"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

finish
