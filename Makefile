# Two commands a newcomer needs:
#   make run    install what is missing, build Release, play the bundled demo
#               (or any cartridge: make run ROM=path/to/game.gb)
#   make test   install what is missing, build with the sanitizers, run the suite
JOBS    ?= $(shell nproc)
RELEASE := build/release
TESTDIR := build/test
ROM     ?= $(RELEASE)/cartridges/demo/demo.gbc

.PHONY: run test deps release test-build bench clean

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

test: test-build
	cd $(TESTDIR) && ctest --output-on-failure -j $(JOBS)

# Speed and memory figures (see tools/bench.sh): instructions per frame,
# peak memory, frames per second.
bench: release
	@./scripts/install-deps.sh bench
	@./tools/bench.sh $(RELEASE)

clean:
	rm -rf build
