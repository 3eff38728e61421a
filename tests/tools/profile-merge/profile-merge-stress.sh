#!/usr/bin/env bash
# profile-merge under interruption and contention. Usage: profile-merge-stress.sh kills|contention
#  - kills: killed at random moments, the destination is always whole: byte for byte either as it
#    was before or as an uninterrupted merge leaves it, and the temporary files killed merges
#    leave do not pile up (each merge removes those of the merges killed before it). Each kill
#    is seen to land inside a save or not (below); one inside a save must leave the destination
#    as it was before. When no kill landed inside a save, the part proved nothing about saves:
#    it is skipped (exit 77).
#  - contention: several merges of different sections into one destination at once lose nothing.
# Needs PROFILE_MERGE and PROFILE_DUMP.
set -uo pipefail
merge=${PROFILE_MERGE:?path of profile-merge}
dump=${PROFILE_DUMP:?path of profile-dump}
part=${1:?kills or contention}
source "$(dirname "$0")/../../support/lib.sh"

# The temporary file a merge writes beside the destination: unnamed on Linux until it is linked
# under .NAME.setupkit-partial-XXXXXXXXXXXX and at once renamed; on Windows ~setupkit-<id>.tmp
# and its proof of origin ~setupkit-<id>.origin.
leftover_pattern=$(by_system '.dst.ini.setupkit-partial-*' '~setupkit-*')
leftovers() { find "$work/kill" -name "$leftover_pattern" | wc -l; }

# holds_temporary PID: Linux: whether the (stopped) merge has a temporary of its save open that
# is not yet renamed over the destination: a file it made in the destination's directory (the
# kernel shows an unnamed one as "<directory>/#<inode> (deleted)", also once it is linked; a
# named one under the partial name) that is another file than the one the destination's name
# stands for now.
holds_temporary() {
    local dir fd target destination
    dir=$(realpath "$work/kill")
    destination=$(stat -c %i "$dir/dst.ini") || return 1
    for fd in /proc/"$1"/fd/*; do
        target=$(readlink "$fd") || continue
        case $target in
        "$dir/#"* | "$dir/.dst.ini.setupkit-partial-"*)
            [[ $(stat -L -c %i "$fd" 2>/dev/null) != "$destination" ]] && return 0
            ;;
        esac
    done
    return 1
}

# Windows temporaries by name, one a line: a kill that leaves a new one hit while the temporary
# was set up and not yet renamed (one still delete-pending vanishes with the process).
temporaries() { find "$work/kill" -name '~setupkit-*.tmp' -printf '%f\n' | sort; }

kills() {
    # A destination of a few megabytes, so that writing it takes long enough to be interrupted.
    mkdir "$work/kill"
    {
        for s in $(seq 1 200); do
            printf '[Existing%03d]\n' "$s"
            for k in $(seq 1 200); do printf 'key%03d=existing value %d.%d of this section\n' "$k" "$s" "$k"; done
        done
    } >"$work/kill/before.ini"
    {
        for s in 1 50 150 201; do
            printf '[Existing%03d]\n' "$s"
            for k in $(seq 1 50); do printf 'key%03d=merged %d\n' "$k" "$k"; done
            echo 'key100='
        done
    } >"$work/kill/source.ini"
    cp "$work/kill/before.ini" "$work/kill/after.ini"
    "$merge" "$work/kill/source.ini" "$work/kill/after.ini" || fail "uninterrupted merge failed"
    cmp -s "$work/kill/before.ini" "$work/kill/after.ini" && fail "the merge changed nothing"

    # Time one run, then kill runs at moments spread over it. On Linux the merge is stopped first
    # and its open files looked at: what it holds at that moment is what the kill interrupts. On
    # Windows (Wine) the kill lands inside a save when it leaves a temporary that was not there.
    start=$(date +%s%N)
    cp "$work/kill/before.ini" "$work/kill/dst.ini"
    "$merge" "$work/kill/source.ini" "$work/kill/dst.ini"
    span_us=$((($(date +%s%N) - start) / 1000))
    outcomes=""
    inside=0
    for i in $(seq 1 40); do
        cp "$work/kill/before.ini" "$work/kill/dst.ini"
        [[ $system == windows ]] && temporaries >"$work/temporaries.before"
        "$merge" "$work/kill/source.ini" "$work/kill/dst.ini" &
        pid=$!
        delay_us=$((RANDOM * RANDOM % (span_us + 1)))
        sleep "$(printf '0.%06d' "$delay_us")"
        in_save=no
        if [[ $system == linux ]]; then
            kill -STOP "$pid" 2>/dev/null && holds_temporary "$pid" && in_save=yes
        fi
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        if [[ $system == windows ]] && [[ -n $(temporaries | comm -13 "$work/temporaries.before" -) ]]; then
            in_save=yes
        fi
        if cmp -s "$work/kill/dst.ini" "$work/kill/before.ini"; then
            outcomes+=b
        elif cmp -s "$work/kill/dst.ini" "$work/kill/after.ini"; then
            outcomes+=a
            [[ $in_save == yes ]] && fail "kill $i after ${delay_us}us: killed before its rename, yet the destination changed"
        else
            fail "kill $i after ${delay_us}us: the destination is neither before nor after"
            cp "$work/kill/dst.ini" "$work/kill/broken-$i.ini"
        fi
        [[ $in_save == yes ]] && inside=$((inside + 1))
    done
    echo "kills over a ${span_us}us run: $(tr -cd b <<<"$outcomes" | wc -c) before ($inside of them inside a save), $(tr -cd a <<<"$outcomes" | wc -c) after"
    most=$(by_system 1 2)
    (($(leftovers) <= most)) || fail "killed merges left $(leftovers) temporary files, more than the last one's"
    "$merge" "$work/kill/source.ini" "$work/kill/dst.ini" || fail "merge after the kills failed"
    (($(leftovers) == 0)) || fail "a whole merge left $(leftovers) temporary files of killed ones"
}

contention() {
    # Eight merges at once, each of its own sections, into one destination.
    mkdir "$work/together"
    printf '[Shared]\nstays=yes\n' >"$work/together/dst.ini"
    for m in $(seq 1 8); do
        {
            for s in 1 2 3; do
                printf '[Merge%d-%d]\n' "$m" "$s"
                for k in $(seq 1 20); do printf 'k%02d=%d.%d.%d\n' "$k" "$m" "$s" "$k"; done
            done
        } >"$work/together/src$m.ini"
    done
    pids=()
    for m in $(seq 1 8); do
        "$merge" "$work/together/src$m.ini" "$work/together/dst.ini" &
        pids+=($!)
    done
    for m in $(seq 1 8); do
        wait "${pids[m - 1]}" || fail "concurrent merge $m failed"
    done
    "$dump" "$work/together/dst.ini" >"$work/together/got"
    grep -qx 'stays="yes"' "$work/together/got" || fail "concurrent merges lost the destination's own key"
    for m in $(seq 1 8); do
        "$dump" "$work/together/src$m.ini" >"$work/together/want$m"
        # Every line the source reads as must appear in the destination's reading, in its order.
        if ! diff <(grep -Fx -f "$work/together/want$m" "$work/together/got") "$work/together/want$m" >/dev/null; then
            fail "concurrent merge $m: its entries are not all in the destination"
        fi
    done

    # Drive-letter names ignore case, also when two merges create the file at once under two
    # spellings: one file, holding both merges.
    if [[ $system == linux ]]; then
        printf '[A]\na=1\n' >"$work/a.ini"
        printf '[B]\nb=2\n' >"$work/b.ini"
        split=0
        for trial in $(seq 1 20); do
            drives=$work/drives$trial
            mkdir -p "$drives/c/tuw"
            SETUPKIT_DRIVES=$drives "$merge" "$work/a.ini" 'C:\TUW\TULEX.INI' &
            first=$!
            SETUPKIT_DRIVES=$drives "$merge" "$work/b.ini" 'c:\tuw\tulex.ini' &
            second=$!
            wait "$first" || fail "spellings, trial $trial: the first merge failed"
            wait "$second" || fail "spellings, trial $trial: the second merge failed"
            files=("$drives"/c/tuw/*)
            if ((${#files[@]} != 1)); then
                split=$((split + 1))
            elif ! grep -qx 'a=1' "${files[0]}" || ! grep -qx 'b=2' "${files[0]}"; then
                fail "spellings, trial $trial: a merge is missing from ${files[0]}"
            fi
        done
        ((split == 0)) || fail "spellings: $split of 20 trials made two files"
    fi

}

case $part in
kills)
    kills
    if ((failures == 0 && inside == 0)); then
        echo "no kill landed inside a save: nothing was shown about interrupted saves; skipped"
        exit 77
    fi
    ;;
contention) contention ;;
*)
    echo "profile-merge-stress.sh: kills or contention, not $part" >&2
    exit 2
    ;;
esac
finish
