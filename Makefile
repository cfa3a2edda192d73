# Two commands a newcomer needs:
#   make run    install what is missing, build Release, play the bundled demo
#               (or any cartridge: make run ROM=path/to/game.gb)
#   make test   install what is missing, build with the sanitizers, run the suite
#               (and the fuzzer's short fixed run and its kept regression inputs)
# And for the reliability work:
#   make fuzz       fuzz for FUZZ_SECONDS (default 600), see scripts/fuzz.sh
#   make test-arm   cross-build for 32-bit ARM Linux, velkarn included, run the
#                   suite under qemu-user (the target's SDL 1.2 is unpacked in ARMSDL)
JOBS    ?= $(shell nproc)
RELEASE := build/release
TESTDIR := build/test
FUZZDIR := build/fuzz
FUZZ_SECONDS ?= 600
ARMDIR  := build/arm
ARMSDL  := build/arm-sdl
ROM     ?= $(RELEASE)/cartridges/demo/demo.gbc

.PHONY: run test deps release test-build bench clean fuzz-deps fuzz-build fuzz test-arm

deps:
	@./scripts/install-deps.sh

release: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DVELKARN_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: release
	$(RELEASE)/velkarn $(ROM)

test-build: deps
	@cmake -S . -B $(TESTDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKARN_SANITIZE=ON -DVELKARN_WERROR=ON >/dev/null
	@cmake --build $(TESTDIR) -j $(JOBS)

# The suite runs after the fuzzer's short run, so that its last lines say
# whether tests were skipped for want of the public test cartridges.
test: test-build fuzz-build
	cd $(FUZZDIR) && ctest --output-on-failure -L fuzz
	@./scripts/run-suite.sh "make test" $(TESTDIR) --output-on-failure -j $(JOBS)

# The fuzzer is built with clang in a build of its own; its CTest entries
# (label "fuzz") run there.
fuzz-deps: deps
	@./scripts/apt-install-missing.sh clang-14 libclang-rt-14-dev

fuzz-build: fuzz-deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELKARN_FUZZ=ON -DVELKARN_TESTS=OFF -DVELKARN_SDL=OFF >/dev/null
	@cmake --build $(FUZZDIR) -j $(JOBS) --target velkarn_fuzz velkarn_schedule_fuzz velkarn_fuzz_archive velkarn_fuzz_recording fuzz_corpus

fuzz:
	@FUZZDIR=$(FUZZDIR) JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_SECONDS)

test-arm:
	@ARMDIR=$(ARMDIR) ARMSDL=$(ARMSDL) JOBS=$(JOBS) ./scripts/test-arm.sh

# Speed and memory figures (see tools/bench.sh): instructions per frame,
# peak memory, frames per second.  With BASE=<commit>, also this build's
# frames per second against that commit's, built in a scratch folder and
# measured alternately in the same run (tools/bench_compare.sh).
bench: release
	@./scripts/install-deps.sh bench
	@./tools/bench.sh $(RELEASE)
	@if [ -n "$(BASE)" ]; then ./tools/bench_compare.sh $(RELEASE) $(BASE); fi

clean:
	rm -rf build
