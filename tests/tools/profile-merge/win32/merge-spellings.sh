#!/usr/bin/env bash
# profile-merge under Wine: merges into one destination at the same time, each naming it another
# way (its long name, its short 8.3 name, \\?\, another case, '/' for '\', and through drive C
# where a link leads to it), lose none of each other's entries: they all wait for one lock.
# Needs PROFILE_MERGE (run directly), PROFILE_DUMP and SHORT_NAME (the short-name helper).
set -uo pipefail
merge=${PROFILE_MERGE:?path of profile-merge}
dump=${PROFILE_DUMP:?path of profile-dump}
short_name=${SHORT_NAME:?path of short-name.exe}
source "$(dirname "$0")/../../../support/lib.sh"

windows_path() { # a Linux path as drive Z shows it
    local p=${1//\//\\}
    echo "Z:$p"
}

mkdir "$work/spell"
printf '[Shared]\r\nstays=yes\r\n' >"$work/spell/settings-file.ini"
# Drive C shows the same directory through a link.
link=$WINEPREFIX/drive_c/sk-spellings-$$
ln -s "$work/spell" "$link"
trap 'rm -f "$link"; cleanup' EXIT

long=$(windows_path "$work/spell/settings-file.ini")
short=$(wine-run "$short_name" "$long" | tr -d '\r') || fail "no short name for $long"
short_c=$(wine-run "$short_name" "C:\\sk-spellings-$$\\settings-file.ini" | tr -d '\r') ||
    fail "no short name through drive C"
[[ $short == *~* ]] || fail "the short name $short is no 8.3 name: the system gives none here"
spellings=(
    "$long"
    "$short"
    "\\\\?\\$long"
    "$(tr '[:upper:]' '[:lower:]' <<<"$long" | sed 's/settings-file/SETTINGS-FILE/')"
    "${long//\\//}"
    "C:\\sk-spellings-$$\\settings-file.ini"
    "$short_c"
    "$work/spell/settings-file.ini"
)

n=${#spellings[@]}
for m in $(seq 1 "$n"); do
    {
        for s in 1 2 3; do
            printf '[Merge%d-%d]\n' "$m" "$s"
            for k in $(seq 1 40); do printf 'k%02d=%d.%d.%d\n' "$k" "$m" "$s" "$k"; done
        done
    } >"$work/src$m.ini"
done
pids=()
for m in $(seq 1 "$n"); do
    "$merge" "$(windows_path "$work/src$m.ini")" "${spellings[m - 1]}" 2>"$work/stderr$m" &
    pids+=($!)
done
for m in $(seq 1 "$n"); do
    wait "${pids[m - 1]}" || fail "merge $m into ${spellings[m - 1]} failed: $(cat "$work/stderr$m")"
done
"$dump" "$work/spell/settings-file.ini" >"$work/got"
grep -qx 'stays="yes"' "$work/got" || fail "the destination's own key is lost"
for m in $(seq 1 "$n"); do
    "$dump" "$work/src$m.ini" >"$work/want$m"
    if ! diff <(grep -Fx -f "$work/want$m" "$work/got") "$work/want$m" >/dev/null; then
        fail "merge $m into ${spellings[m - 1]}: its entries are not all in the destination"
    fi
done
[[ $(ls -A "$work/spell") == settings-file.ini ]] ||
    fail "files beside the destination: $(ls -A "$work/spell")"

finish
