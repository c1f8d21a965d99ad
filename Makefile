# The two entry points of the README: `make demo` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
MAKEFLAGS  += --no-print-directory

.PHONY: deps build build-asan demo test test-plain test-asan bench bench-upload clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGANTRIX_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

test-plain: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-plain test-asan

# Archive benchmarks against the reference tools; BENCH_SIZE=64M for a quick run.
BENCH_SIZE ?= 1G
bench: build
	@bench/run_archive_bench.sh $(BUILD) $(BENCH_SIZE)

# addfiles end to end against the emulator, beside curl; BENCH_SIZE as above.
bench-upload: build
	@bench/run_upload_bench.sh $(BUILD) $(BENCH_SIZE)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
