# The two set-up commands: `make run` runs the demo, `make test` runs every
# test. Both install what is missing, configure, build and make the data first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench web install uninstall coverage format check-format
PREFIX ?= /usr/local

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/data && ../bin/mode13

# The programs, manual pages, data files, desktop entry and icon under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Every file the last install from this build wrote (cmake's install_manifest.txt).
uninstall:
	cmake --build $(BUILD) --target uninstall

# ctest runs each test in a process of its own; the suites then run once more
# all in one process, as `build/bin/mode13_tests` runs them by hand, so that a
# test leaning on what another left behind fails here.
test: build web check-format
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(BUILD)/bin/mode13_tests --gtest_brief=1
	$(MAKE) --no-print-directory check-hardening

# The C and C++ sources in the layout of .clang-format: `make format` rewrites
# them, `make check-format` (run by `make test`) names the ones that differ.
SOURCES = git ls-files -z -- '*.c' '*.cpp' '*.h'
format: deps
	$(SOURCES) | xargs -0 clang-format -i
check-format: deps
	@$(SOURCES) | xargs -0 clang-format --dry-run --Werror || \
	  { echo "Sources differ from .clang-format: make format"; exit 1; }

# The benchmarks (a pass against two full-image copies, the frame decoders,
# the blitters), the no-allocation check, then the whole processes against
# FFmpeg and their floors (bench/compare.sh, on both animations and on the
# FLC forms fli writes of them), the web page against the native
# program, and the sizes of both animations written as FLC beside their FLI
# files. Every goal is reported met or not; an unmet goal fails `make bench`
# once all have run.
bench: build web
	@status=0; \
	$(BUILD)/bin/mode13_bench || status=1; \
	$(BUILD)/bin/mode13_tests --gtest_brief=1 --gtest_filter='AllocTest.*' || status=1; \
	bash bench/compare.sh --build $(BUILD) --with-flc || status=1; \
	node bench/web_bench.mjs --build $(BUILD) || status=1; \
	bash bench/flc_sizes.sh --build $(BUILD) || status=1; \
	exit $$status

# Hardening. `make fuzz SECONDS=600` runs every libFuzzer target for that many
# seconds (a clang build in build-fuzz/), prints executions and findings, and
# refreshes the minimised corpus in fuzz/corpus/ that short runs start from.
# `make check-hardening` runs the test suite again under AddressSanitizer and
# UBSan (build-asan/), valgrind on a recorded run, and each fuzz target for a
# minute; any report fails it.
SECONDS ?= 600
.PHONY: fuzz check-hardening coverage

fuzz: build
	FUZZ_REFRESH=1 bash fuzz/run.sh $(SECONDS)

check-hardening: build
	JOBS=$(JOBS) bash fuzz/hardening.sh

# The demo in a web page: build/web/mode13.html and its one script, with the
# data files of the native build inside (emscripten, build/web-build/). emcc
# needs Debian's JavaScript modules whichever Node.js is first on the PATH.
WEB_BUILD ?= $(BUILD)/web-build
web: build
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DMODE13_WEB_DATA=$(abspath $(BUILD))/data -DMODE13_WEB_ICON=$(abspath $(BUILD))/installed/mode13.png \
	  -DMODE13_WEB_OUT=$(abspath $(BUILD))/web
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# Line and branch coverage of run/, anim/, flic/, gfx/, screen/ and platform/ by the
# test suite and by the fuzz corpus (a clang build in build-coverage/).
coverage: build
	bash scripts/coverage.sh
