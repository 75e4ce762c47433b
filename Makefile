# The two commands of the README: `make demo` and `make test`.
# `make test` builds and runs every test twice: the normal build and a build
# with AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target
# over its corpus and for a few seconds.
BUILD ?= build/release
SANITIZE_BUILD ?= build/sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DVANTREL_WERROR=ON
endif
PREFIX ?= /usr/local

.PHONY: all build build-sanitize test test-release test-sanitize demo bench bench-small install clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test: test-release test-sanitize fuzz-smoke

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The terminal scripts run in the release build only: they time a real pane.
test-sanitize: build-sanitize
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 -E '^scripts\.'

demo: build
	bash examples/run-demo.sh $(BUILD)/vantrel

bench: build
	bash bench/run-bench.sh $(BUILD)/vantrel

bench-small: build
	BENCH_SCALE=small bash bench/run-bench.sh $(BUILD)/vantrel

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf build scratch

# --- Fuzzing --------------------------------------------------------------
# libFuzzer targets built with clang, AddressSanitizer and UBSan in their own
# build. `make fuzz` fuzzes each target for FUZZ_SECONDS; `make fuzz-smoke`
# runs each over its corpus and regressions plus a short bounded run.
FUZZ_BUILD ?= build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*_fuzzer.cpp)))

.PHONY: fuzz fuzz-smoke fuzz-build

fuzz-build:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	bash fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	bash fuzz/run-fuzzers.sh --smoke $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)
# --- End of fuzzing -------------------------------------------------------
