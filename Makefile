# The two set-up commands: `make run` runs the demo, `make test` runs every
# test. Both install what is missing, configure, build and make the data first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/data && ../bin/mode13

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory check-hardening

# The benchmarks (a pass against two full-image copies, the frame decoders,
# the blitters), the no-allocation check, then the whole processes against
# FFmpeg and their floors (bench/compare.sh). Every goal is reported met or
# not; an unmet goal fails `make bench` once all have run.
bench: build
	@status=0; \
	$(BUILD)/bin/mode13_bench || status=1; \
	$(BUILD)/bin/mode13_tests --gtest_brief=1 --gtest_filter='AllocTest.*' || status=1; \
	bash bench/compare.sh --build $(BUILD) || status=1; \
	exit $$status

# Hardening. `make fuzz SECONDS=600` runs every libFuzzer target for that many
# seconds (a clang build in build-fuzz/) and prints executions and findings.
# `make check-hardening` runs the test suite again under AddressSanitizer and
# UBSan (build-asan/), valgrind on a recorded run, and each fuzz target for a
# minute; any report fails it.
SECONDS ?= 600
.PHONY: fuzz check-hardening

fuzz: build
	bash fuzz/run.sh $(SECONDS)

check-hardening: build
	JOBS=$(JOBS) bash fuzz/hardening.sh
