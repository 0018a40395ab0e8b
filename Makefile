# Entry points for people: `make play` builds and starts the game, `make test`
# builds everything and runs every test: the release build, a sanitizer build,
# and a build that emulates extended precision as machines without x87 do.
BUILD ?= build
ASAN_BUILD ?= build-asan
SOFT_BUILD ?= build-soft
JOBS ?= $(shell nproc)

.PHONY: play build test test-release test-asan test-soft bench clean

play: build
	./$(BUILD)/quirlzug

build:
	./scripts/install-deps.sh play
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: test-release test-asan test-soft

test-release:
	./scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	./scripts/install-deps.sh test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUIRLZUG_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

test-soft:
	./scripts/install-deps.sh test
	cmake -S . -B $(SOFT_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUIRLZUG_SOFT_EXTENDED=ON
	cmake --build $(SOFT_BUILD) -j $(JOBS)
	cd $(SOFT_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^e2e'

bench: build
	./scripts/install-deps.sh test
	cmake --build $(BUILD) -j $(JOBS) --target quirlzug-bench
	./$(BUILD)/quirlzug-bench
	bash bench/paced_race_cpu.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SOFT_BUILD)
