#!/usr/bin/env bash
# The packages `make portable` made from the binaries built in the bullseye root:
#   - no binary needs a glibc newer than 2.31 (objdump -T), nor a newer C++ runtime than bullseye's;
#   - the .deb: its fields and files, every program run from it (package.sh), lintian;
#   - the .rpm: rpmlint, the same files and dependencies as the .deb, unpacked with rpm2cpio and
#     every program run from there;
#   - the tarball: unpacked in two places, every program run from each, here and in the root.
# Usage: portable.sh OUT_DIR BUILD_ROOT SOURCE_DIR
set -uo pipefail
out=$(realpath "$1")
root=$2
src=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
in_root=$(mktemp -d "$root/tmp/setupkit-portable.XXXXXX")
trap 'mountpoint -q "$root/proc" && umount "$root/proc"; rm -rf "$work" "$in_root"' EXIT

deb=$(ls "$out"/setupkit_*.deb) && rpm=$(ls "$out"/setupkit-*.rpm) &&
  tarball=$(ls "$out"/setupkit-*-linux-x86_64.tar.gz) || exit 1

# The newest symbol version each binary asks of a library.
mkdir -p "$work/tar"
tar -xzf "$tarball" -C "$work/tar"
tree=$(ls -d "$work"/tar/setupkit-*)
newest() { objdump -T "$@" | grep -o "($1_[0-9.]*)" | tr -d '()' | sort -Vu | tail -1; }
elves=$(find "$tree" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF' sh {} \; -print)
glibc=$(objdump -T $elves | grep -o 'GLIBC_[0-9][0-9.]*' | sort -Vu | tail -1)
glibcxx=$(objdump -T $elves | grep -o 'GLIBCXX_[0-9][0-9.]*' | sort -Vu | tail -1)
echo "newest versions needed: $glibc, $glibcxx"
[[ $(printf '%s\n' "$glibc" GLIBC_2.31 | sort -V | tail -1) == GLIBC_2.31 ]] ||
  fail "a binary needs $glibc (bullseye has 2.31)"
[[ $(printf '%s\n' "$glibcxx" GLIBCXX_3.4.28 | sort -V | tail -1) == GLIBCXX_3.4.28 ]] ||
  fail "a binary needs $glibcxx (bullseye's libstdc++ has 3.4.28)"

# The .deb, as `make package` checks its own.
"$here/package.sh" check "$out" "$src" || failures=$((failures + 1))
"$here/package.sh" lint "$out" || failures=$((failures + 1))

# The .rpm: rpmlint errors fail, but for the signature nobody here can give it.
rpmlint "$rpm" >"$work/rpmlint" 2>&1
cat "$work/rpmlint"
grep ': E: ' "$work/rpmlint" | grep -v ': E: no-signature' >&2 && fail "rpmlint reports errors"
(cd "$work" && mkdir rpm && cd rpm && rpm2cpio "$rpm" | cpio -idm --quiet) || fail "rpm2cpio failed"
files() { sed 's|^\./||; s|/$||' | grep -v '^usr$\|^usr/share$\|^usr/bin$\|^usr/lib$\|^usr/share/man$\|^usr/share/doc$\|^$' | sort; }
diff <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' | files) \
  <(cd "$work/rpm" && find . -mindepth 1 | sed 's|^\./||' | files) |
  grep '^[<>] .*[^/]$' | grep -v 'share/man/man[0-9]$\|/lintian\|/lintian/overrides$\|/x86_64-linux-gnu$' >&2 &&
  fail "the .rpm and the .deb hold different files"
requires=$(rpm -qpR "$rpm")
for lib in libc.so.6 'libstdc++.so.6' libsystemd.so.0 libgettextpo.so.0; do
  grep -q "^$lib" <<<"$requires" || fail "the .rpm does not require $lib"
done
grep -q 'gtk\|drenlib' <<<"$requires" && fail "the .rpm requires GTK or its own library: $requires"
"$here/check_tree.sh" "$work/rpm/usr" "$src" || failures=$((failures + 1))

# The tarball, from wherever it is unpacked: here, once moved, and in the bullseye root.
"$here/check_tree.sh" "$tree" "$src" || failures=$((failures + 1))
mkdir -p "$work/elsewhere/deeper"
mv "$tree" "$work/elsewhere/deeper/kit"
"$here/run_programs.sh" "$work/elsewhere/deeper/kit" "$src/samples/drives" || failures=$((failures + 1))
tar -xzf "$tarball" -C "$in_root"
cp -r "$src/samples/drives" "$here/run_programs.sh" "$in_root/"
inside=${in_root#"$root"}
# As on any running system, /proc is there: the loader finds $ORIGIN through it.
mount -t proc proc "$root/proc" || fail "cannot mount /proc in the root"
chroot "$root" env -i PATH=/usr/bin:/bin /bin/bash "$inside/run_programs.sh" \
  "$inside/$(basename "$(ls -d "$in_root"/setupkit-*)")" "$inside/drives" || failures=$((failures + 1))
umount "$root/proc"

((failures == 0)) && echo "the portable packages in $out check out"
exit $((failures > 0))
