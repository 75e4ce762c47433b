# The two commands of the README: `make demo` and `make test`. Each first
# installs what it needs (tools/install-deps.sh).
# `make test` builds and runs every test twice: the normal build and a build
# with AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target
# over its corpus and for a few seconds; then the Windows build's tests under
# Wine, and the demo trees under Wine against those of the normal build.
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
# The demo, the tests and the bench never read a sysop's own settings file.
export VANTREL_CONFIG :=

.PHONY: all deps-build deps-test deps-windows program build build-sanitize test test-release test-sanitize \
  demo bench bench-small bench-profile install uninstall clean

all: build

deps-build:
	@bash tools/install-deps.sh build

deps-test: deps-build
	@bash tools/install-deps.sh test

deps-windows: deps-build
	@bash tools/install-deps.sh windows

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

test: test-release test-sanitize fuzz-smoke test-windows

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

# Every file `make install` puts under the prefix (the install test holds the
# two lists together), and the folders that are Vantrel's alone.
INSTALLED_FILES := bin/vantrel share/man/man1/vantrel.1 share/doc/vantrel/formats.md \
  share/doc/vantrel/examples/vantrel.conf share/doc/vantrel/examples/vantrel.service \
  share/doc/vantrel/examples/vantrel.timer
INSTALLED_FOLDERS := share/doc/vantrel/examples share/doc/vantrel

uninstall:
	rm -f $(addprefix $(DESTDIR)$(PREFIX)/,$(INSTALLED_FILES))
	for folder in $(addprefix $(DESTDIR)$(PREFIX)/,$(INSTALLED_FOLDERS)); do \
	  if [ -d "$$folder" ]; then rmdir "$$folder"; fi; \
	done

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

# --- Windows ----------------------------------------------------------------
# `make windows` cross-builds build/windows/vantrel.exe (static) and its tests
# with MinGW-w64; GoogleTest is cross-built once from the Debian sources in
# /usr/src/googletest and kept in build/googletest-windows. `make test-windows`
# runs the tests under Wine in the prefix build/wine, then compares the demo
# trees with those of the normal build.
WINDOWS_BUILD ?= build/windows
WINDOWS_GTEST ?= build/googletest-windows
WINDOWS_TOOLCHAIN := $(CURDIR)/cmake/mingw-w64-x86_64.cmake
GTEST_SOURCES ?= /usr/src/googletest
WINE_PREFIX := $(CURDIR)/build/wine
WINE_ENV := env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all
WINDOWS_GTEST_CONFIG := $(WINDOWS_GTEST)/lib/cmake/GTest/GTestConfig.cmake

.PHONY: windows test-windows

$(WINDOWS_GTEST_CONFIG):
	@bash tools/install-deps.sh build windows
	cmake -S $(GTEST_SOURCES) -B $(WINDOWS_GTEST)/build -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON \
	  -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(WINDOWS_GTEST) >/dev/null
	cmake --build $(WINDOWS_GTEST)/build -j $(JOBS)
	cmake --install $(WINDOWS_GTEST)/build >/dev/null

windows: deps-windows $(WINDOWS_GTEST_CONFIG)
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DGTest_DIR=$(CURDIR)/$(dir $(WINDOWS_GTEST_CONFIG)) \
	  -DVANTREL_WINEPREFIX=$(WINE_PREFIX) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The wineserver is started before any test, and wineboot makes the prefix
# (the first time, without the .NET and HTML add-ons) and starts Wine's own
# services: a server or service started by a test would keep ctest waiting
# on its output. The server is stopped whatever the tests give; one left by
# an interrupted run is stopped first. A test that fails is run once more:
# Wine itself now and then crashes in its console code when the machine is
# loaded (a page fault outside the program's own code), and a second run
# tells that apart from a real failure, which fails both times.
test-windows: windows build
	@mkdir -p $(WINE_PREFIX)
	-@$(WINE_ENV) wineserver -k >/dev/null 2>&1
	$(WINE_ENV) wineserver -p </dev/null >/dev/null 2>&1
	status=0; \
	$(WINE_ENV) WINEDLLOVERRIDES='mscoree,mshtml=' wineboot </dev/null >/dev/null 2>&1 && \
	(cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 \
	  --repeat until-pass:2) && \
	bash tools/windows-demo-check.sh $(BUILD)/vantrel $(WINDOWS_BUILD)/vantrel.exe \
	  "$(WINE_ENV) wine" || status=$$?; \
	$(WINE_ENV) wineserver -k; exit $$status
