# The two commands of the README: `make demo` and `make test`. Each first
# installs what it needs (tools/install-deps.sh).
# `make test` builds and runs every test twice: the normal build and a build
# with AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target
# over its corpus and for a few seconds.
# `make demo` and `make install` build the program alone in its own build
# (no GoogleTest, no test targets); its log is shown only when it fails.
BUILD ?= build/release
PROGRAM_BUILD ?= build/program
SANITIZE_BUILD ?= build/sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DVANTREL_WERROR=ON
endif
PREFIX ?= /usr/local

.PHONY: all deps-build deps-test program build build-sanitize test test-release test-sanitize \
  demo bench bench-small bench-profile install clean

all: build

deps-build:
	@bash tools/install-deps.sh build

deps-test: deps-build
	@bash tools/install-deps.sh test

program: deps-build
	@mkdir -p $(PROGRAM_BUILD)
	@{ cmake -S . -B $(PROGRAM_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF \
	    -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) && \
	  cmake --build $(PROGRAM_BUILD) -j $(JOBS) --target vantrel; } >$(PROGRAM_BUILD)/build.log 2>&1 || \
	  { cat $(PROGRAM_BUILD)/build.log; echo "The build of the program failed (log above)" >&2; exit 1; }

build: deps-test
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps-test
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

demo: program
	@bash examples/run-demo.sh $(PROGRAM_BUILD)/vantrel

bench: build
	bash bench/run-bench.sh $(BUILD)/vantrel

bench-small: build
	BENCH_SCALE=small bash bench/run-bench.sh $(BUILD)/vantrel

bench-profile: build
	bash bench/profile.sh $(BUILD)/vantrel

install: program
	DESTDIR=$(DESTDIR) cmake --install $(PROGRAM_BUILD) --prefix $(PREFIX) --strip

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

fuzz-build: deps-test
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	bash fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	bash fuzz/run-fuzzers.sh --smoke $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)
# --- End of fuzzing -------------------------------------------------------
