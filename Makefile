# The two entry points of the README: `make demo` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
DEV_BUILD  ?= build-dev
FUZZ_BUILD ?= build-fuzz
WIN_BUILD  ?= build-win
JOBS       ?= $(shell nproc)
# Most end-to-end tests wait (on the emulator, on retry pauses, on a child
# process) rather than compute, so twice as many run at once as there are cores.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 2 )))
MAKEFLAGS  += --no-print-directory
# Paths below the checkout are hashed relative to it, so worktrees and fresh
# clones share one compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
# The test binary's precompiled header is cached only when ccache may ignore
# what a header's time stamps and the compiler's own macros say.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

# Ninja when it is there (scripts/install-deps installs it); ccache is picked
# up by CMake itself.
GENERATOR  := $(if $(shell command -v ninja),-G Ninja,)
# Options that only add targets: switching them leaves the tool's objects as
# they are, so the demo and the tests share one tree.
configure   = cmake -S . -B $(1) $(GENERATOR) $(2) >/dev/null

.PHONY: deps test-deps build build-tests build-asan dev demo test test-plain test-asan check-layers check-format bench bench-upload bench-uplink bench-small clean
.PHONY: fuzz-tree fuzz fuzz-regression test-windows
.PHONY: windows-deps windows windows-tests bench-windows
.PHONY: release-deps dist dist-check dist-reproducible

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --tests

# The demo's and the suite's tree is built whole, once, on a fresh machine, so
# it compiles in batches (GANTRIX_UNITY); the developer's tree of `make dev`
# rebuilds one file at a time.
build: deps
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DGANTRIX_TESTS=OFF -DGANTRIX_UNITY=ON)
	@cmake --build $(BUILD) -j $(JOBS)

build-tests: test-deps
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DGANTRIX_TESTS=ON -DGANTRIX_UNITY=ON)
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: test-deps
	@$(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DGANTRIX_SANITIZE=ON -DGANTRIX_TESTS=ON -DGANTRIX_UNITY=ON)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# A developer's tree: optimised with debug information, tests and benchmarks.
dev: test-deps
	@$(call configure,$(DEV_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGANTRIX_TESTS=ON -DGANTRIX_BENCH=ON)
	@cmake --build $(DEV_BUILD) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

check-layers:
	@scripts/check-layers src

check-format: test-deps
	@scripts/check-format

test-plain: build-tests
	@ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS)

test-asan: build-asan
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(TEST_JOBS)

# Every test once, with the tool, the emulator and the tests built under
# AddressSanitizer and UBSan; `make test-plain` runs them against the
# optimised tree the demo uses (CI runs both).
test: check-layers check-format test-asan fuzz-regression

# The fuzz targets, built with clang and its sanitizers in a tree of their own.
FUZZ_SECONDS ?= 60
fuzz-tree:
	@scripts/install-deps --fuzz
	@$(call configure,$(FUZZ_BUILD),-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DGANTRIX_FUZZ=ON -DGANTRIX_UNITY=ON)
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Every target for FUZZ_SECONDS, one after another; FUZZ_RUNS=N (passed through
# the environment) stops a target after N executions.
fuzz: fuzz-tree
	@fuzz/run-targets $(FUZZ_BUILD) fuzz $(FUZZ_SECONDS)

# Every target over its seed corpus and saved reproducers, replayed in the
# sanitizer tree (no fuzzer needed to replay): a few seconds.
fuzz-regression: build-asan
	@fuzz/run-targets $(ASAN_BUILD) regress

# Archive benchmarks against the reference tools; BENCH_SIZE=64M for a quick run.
BENCH_SIZE ?= 1G
bench-tree: test-deps
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DGANTRIX_BENCH=ON -DGANTRIX_UNITY=ON)
	@cmake --build $(BUILD) -j $(JOBS)

bench: bench-tree
	@bench/run_archive_bench.sh $(BUILD) $(BENCH_SIZE)
	@bench/run_small_files_bench.sh $(BUILD)
	@bench/run_uplink_bench.sh $(BUILD)

# Uploads over a slow link (a delaying relay on loopback) beside curl.
bench-uplink: bench-tree
	@bench/run_uplink_bench.sh $(BUILD)

# A build of 50,000 small files beside zip -1.
bench-small: bench-tree
	@bench/run_small_files_bench.sh $(BUILD)

# addfiles end to end against the emulator, beside curl; BENCH_SIZE as above.
bench-upload: bench-tree
	@bench/run_upload_bench.sh $(BUILD) $(BENCH_SIZE)

# gantrix.exe for Windows x86-64, cross-compiled with mingw-w64 and linked
# statically against libraries built from Debian's source packages into a cache
# outside the checkout (scripts/build-windows-deps; the first run takes minutes).
windows-deps:
	@scripts/install-deps --windows
	@scripts/build-windows-deps >/dev/null

# A new library prefix gets a fresh CMake cache, so no library is still found
# in the old one.
configure-windows = prefix=$$(scripts/build-windows-deps --print-prefix) && \
  { grep -qsx "GANTRIX_WINDOWS_DEPS:PATH=$$prefix" $(WIN_BUILD)/CMakeCache.txt || \
    rm -f $(WIN_BUILD)/CMakeCache.txt; } && \
  cmake -S . -B $(WIN_BUILD) $(GENERATOR) --toolchain cmake/mingw-w64-x86_64.cmake \
    -DGANTRIX_WINDOWS_DEPS=$$prefix -DCMAKE_BUILD_TYPE=Release $(1) >/dev/null

windows: windows-deps
	@$(call configure-windows,-DGANTRIX_TESTS=OFF)
	@cmake --build $(WIN_BUILD) -j $(JOBS) --target gantrix
	@stat -c '%n: %s bytes' $(WIN_BUILD)/gantrix.exe

# The same tree with the unit tests (gantrix_tests.exe, run under Wine by ctest).
windows-tests: windows-deps
	@$(call configure-windows,-DGANTRIX_TESTS=ON)
	@cmake --build $(WIN_BUILD) -j $(JOBS)

# The Windows unit tests and the end-to-end suites, both under Wine.
test-windows: windows-tests build-tests
	@scripts/test-windows $(WIN_BUILD) $(BUILD) -j $(TEST_JOBS)

# addfiles with gantrix.exe under Wine beside the Linux binary; BENCH_SIZE as above.
bench-windows: windows bench-tree
	@bench/run_windows_bench.sh $(BUILD) $(WIN_BUILD) $(BENCH_SIZE)

# The release packages of the checkout, each built in a fresh tree of its own
# (build-dist/, build-dist-win/): dist/gantrix_<version>_amd64.deb,
# dist/gantrix-<version>-windows-x86_64.zip and dist/SHA256SUMS.
release-deps:
	@scripts/install-deps --release

dist: release-deps windows-deps
	@JOBS=$(JOBS) scripts/make-dist

# What a studio meets: lintian on the .deb, the programs of both packages run
# from where they were unpacked (the emulator and Wine for the last two).
dist-check: dist build
	@scripts/check-dist dist $(BUILD)/gantrix-devstore

# The commit built again in a fresh clone elsewhere gives the same bytes (two
# clones when dist/ is not of this commit, unmodified).
dist-reproducible: release-deps windows-deps
	@JOBS=$(JOBS) scripts/check-reproducible

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEV_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) build-dist build-dist-win dist
