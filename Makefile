# The README's commands. Thin wrappers over CMake, Ninja and CTest.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
PORTABLE = $(BUILD_DIR)/portable

.PHONY: run test bench build deps configure portable clean fuzz

deps:
	./scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD_DIR)

portable: build
	cmake --build $(BUILD_DIR) --target portable

run: portable
	cd $(PORTABLE) && ./LexaroPortable

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks
	$(BUILD_DIR)/bench/store_bench
	$(BUILD_DIR)/bench/wordlist_bench
	$(BUILD_DIR)/bench/exercise_bench
	$(BUILD_DIR)/bench/trainer_bench
	$(BUILD_DIR)/bench/startup_bench
	$(BUILD_DIR)/bench/exchange_bench
	$(BUILD_DIR)/bench/printing_bench
	$(BUILD_DIR)/bench/starter_bench

# The fuzz targets in build-fuzz, each run FUZZ_SECONDS (60); see scripts/fuzz.
fuzz: deps
	./scripts/fuzz

clean:
	rm -rf $(BUILD_DIR)
