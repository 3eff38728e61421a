# The commands the README names. Each one sets up what it needs first.
.PHONY: setup build test demo bench asan lint clean windows test-windows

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

demo: build
	@scripts/demo

bench: build
	@scripts/setup bench
	@for b in bench/*-bench; do echo "== $$b"; "$$b" || exit 1; done

lint: build
	@git ls-files '*.cpp' | grep -v '^tests/\|^bench/' | xargs clang-tidy -p build --quiet

clean:
	rm -rf build build-asan
