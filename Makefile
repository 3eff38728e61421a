# The commands the README names. Each one sets up what it needs first.
.PHONY: setup build test demo bench fuzz asan lint package portable clean windows test-windows dist

setup:
	@scripts/setup

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default

test: build
	@ctest --preset default

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

# The 32-bit Windows cross-build (build/win32/) and its tests under Wine.
windows:
	@scripts/setup windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows

test-windows: windows
	@tests/windows/run-tests

# The Windows zip and the source tarball in build/dist/.
dist: windows
	@scripts/dist

# Only what the demo runs (the CMake target kit), not the tests.
demo: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target kit
	@scripts/demo

bench: build
	@scripts/setup bench
	@bench/run

# Each libFuzzer target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=10).
FUZZ_SECONDS ?= 60
fuzz: setup
	@scripts/setup fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@scripts/fuzz $(FUZZ_SECONDS)

# The Debian package in build/package/, checked by lintian (errors fail, warnings are shown).
package: build
	@scripts/setup package
	@rm -rf build/package
	@cpack --config build/CPackConfig.cmake
	@lintian --fail-on error build/package/setupkit_*.deb

# The release binaries built in a Debian 11 (bullseye) build root (made once per machine in
# /var/cache/setupkit-bullseye), packed as .deb, .rpm and tarball in build/portable/, then run
# there and here (tests/install/portable.sh).
portable: setup
	@scripts/setup portable
	@scripts/portable

# The sources the native build compiles (the Windows side needs the cross-build's compile
# commands, which build/ does not hold).
lint: build
	@scripts/setup lint
	@git ls-files '*.cpp' | grep -v '^tests/\|^bench/\|/win32/' | xargs clang-tidy -p build --quiet

clean:
	rm -rf build build-asan build-fuzz
