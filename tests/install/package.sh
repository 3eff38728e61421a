#!/usr/bin/env bash
# The Debian package, in three steps that share one .deb (CTest fixture):
#   package.sh build BUILD_DIR OUT_DIR     cpack it into OUT_DIR
#   package.sh check OUT_DIR SOURCE_DIR    its control fields and files, then every program run
#                                          from a scratch root it was unpacked into (dpkg -x)
#   package.sh lint OUT_DIR                lintian: no errors, none of the tags a private
#                                          library or missing hardening draws (the rest printed)
set -uo pipefail
step=$1
out=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

case $step in
build)
  rm -rf "$out"
  cpack --config "$3/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
  ls "$out"/setupkit_*.deb
  exit 0
  ;;
lint)
  command -v lintian >/dev/null || { echo "lintian is not installed (scripts/setup package)"; exit 77; }
  # Warnings are shown, errors fail the test, and so does any of these.
  lintian -I --fail-on error "$out"/setupkit_*.deb | tee "$out.lintian"
  status=${PIPESTATUS[0]}
  for tag in shared-library-lacks-version package-name-doesnt-match-sonames \
      maintscript-calls-ldconfig hardening-no-relro hardening-no-bindnow \
      hardening-no-fortify-functions hardening-no-pie; do
    grep -q ": $tag" "$out.lintian" && fail "lintian reports $tag"
  done
  ((status == 0 && failures == 0))
  exit $?
  ;;
check) ;;
*) echo "usage: package.sh build|check|lint ..." >&2; exit 2 ;;
esac

src=$3
deb=$(ls "$out"/setupkit_*.deb) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
for package in libc6 libstdc++6 libsystemd0 libgettextpo0; do
  [[ ", $depends," == *", $package "* ]] || fail "Depends lacks $package: $depends"
done
# The dialog helper is optional: GTK is recommended, never required.
[[ $depends != *gtk* ]] || fail "Depends names GTK: $depends"
[[ $(field Recommends) == *libgtk-3-0* ]] || fail "Recommends lacks libgtk-3-0: $(field Recommends)"
[[ $(field Maintainer) == *@* ]] || fail "no maintainer address: $(field Maintainer)"

dpkg -x "$deb" "$work/root" || fail "dpkg -x failed"
doc=$work/root/usr/share/doc/setupkit
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
zcat "$doc/changelog.Debian.gz" >"$work/changelog" || fail "no changelog.Debian.gz"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
[[ $logged == "$(field Version)" ]] || fail "changelog says $logged, the package $(field Version)"

# Hardened as Debian's own binaries: relocations read-only and bound at load time, programs
# position-independent.
for elf in "$work"/root/usr/bin/* "$work"/root/usr/lib/*/setupkit/*; do
  name=${elf#"$work/root"}
  readelf -lW "$elf" | grep GNU_RELRO >/dev/null || fail "$name has no RELRO segment"
  readelf -dW "$elf" | grep 'FLAGS.*\bNOW\b' >/dev/null || fail "$name is not bound at load time (BIND_NOW)"
done
for elf in "$work"/root/usr/bin/*; do
  [[ $(readelf -hW "$elf" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p') == DYN ]] ||
    fail "${elf#"$work/root"} is not position-independent"
done
# Fortified libc calls where the compiler can check a buffer: the prompts make some.
nm -D --undefined-only "$work"/root/usr/bin/* | grep '__[a-z]*_chk@' >/dev/null ||
  fail "no program calls a fortified function (_FORTIFY_SOURCE)"
[[ -z $(dpkg-deb -e "$deb" "$work/control" && ls "$work/control" | grep -v '^control$\|^md5sums$') ]] ||
  fail "control scripts or triggers in the package: $(ls "$work/control")"

"$(dirname "$0")/check_tree.sh" "$work/root/usr" "$src" || failures=$((failures + 1))
exit $((failures > 0))
