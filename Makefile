# Convenience front end over CMake. `make check` is what CI and a fresh
# machine run; `make run` starts the program against the companion server.
# The build folders are configured through CMakePresets.json (dev,
# sanitize, bench), so `cmake --preset dev` gives the same build by hand.
BUILD      ?= build
ASAN_BUILD ?= build-sanitize
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
PREFIX     ?= /usr/local
# WERROR=1 turns compiler warnings into errors (CI), WERROR=0 back off; the
# choice stays in the build folder's cache, so unset leaves it as it is.
WERROR     ?=

ifeq ($(WERROR),1)
WERROR_ARG := -DTARVEX_WERROR=ON
else ifeq ($(WERROR),0)
WERROR_ARG := -DTARVEX_WERROR=OFF
else
WERROR_ARG :=
endif

.PHONY: all deps configure configure-sanitize build programs check check-sanitize run bench package install clean

all: build

deps:
	@./tools/install-deps.sh

# A folder is configured when it is new, and again only when WERROR asks
# for a change.
configure: deps
	if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(WERROR_ARG)" ]; then \
	    cmake --preset dev -B $(BUILD) $(WERROR_ARG) $(CMAKE_ARGS); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

configure-sanitize: deps
	if [ ! -f $(ASAN_BUILD)/build.ninja ] || [ -n "$(WERROR_ARG)" ]; then \
	    cmake --preset sanitize -B $(ASAN_BUILD) $(WERROR_ARG) $(CMAKE_ARGS); fi

check-sanitize: configure-sanitize
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE packaging

# The installed programs only; the test suites are not needed to run or ship.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarvex tarvex-quoteserver

# Companion server on 127.0.0.1:8642 and the program on a sample page; the
# server stops when the program exits.
run: programs
	./packaging/run-demo.sh $(BUILD) examples/tech.quo

# Debian package in $(BUILD)/, e.g. build/tarvex_1.1.0_amd64.deb.
package: programs
	cd $(BUILD) && cpack -G DEB

# Does not build, so that `sudo make install` writes nothing into the build
# folder as root: `make programs && sudo make install`.
install:
	@test -x $(BUILD)/app/tarvex || { echo "Nothing built in $(BUILD)/; run make programs first." >&2; exit 1; }
	cmake --install $(BUILD) --prefix $(PREFIX)

# Benchmarks in a Release build of their own; figures in BENCHMARKS.md.
bench:
	@./tools/install-deps.sh --bench
	CMAKE_ARGS="$(WERROR_ARG) $(CMAKE_ARGS)" ./bench/run.sh build-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
