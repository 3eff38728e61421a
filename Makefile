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
# clang and clang++ by their plain names; where only versioned ones are on PATH, the newest.
fuzz: setup
	@scripts/setup fuzz
	@v=; command -v clang++ >/dev/null || v=$$(IFS=:; ls $$PATH 2>/dev/null | sed -n 's/^clang++-\([0-9]*\)$$/\1/p' | sort -n | tail -n1); \
	  cmake --preset fuzz $${v:+-DCMAKE_C_COMPILER=clang-$$v -DCMAKE_CXX_COMPILER=clang++-$$v} >/dev/null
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

# clang-tidy over the sources of both builds (the Windows ones through the cross build's compile
# commands).
lint: build windows
	@scripts/setup lint
	@scripts/lint

clean:
	rm -rf build build-asan build-fuzz
