# The README's commands. Thin wrappers over CMake, Ninja and CTest.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
PORTABLE = $(BUILD_DIR)/portable

ASAN_DIR ?= build-asan
# A finding stops the program with a non-zero status, so the test fails. Leaks
# inside the third-party libraries are listed in scripts/lsan.supp.
# intercept_tls_get_addr=0: clang 14's leak checker misreads the thread-local blocks
# of a library that was unloaded (Firebird unloads its engine after the last
# detach) and crashes at exit. Without it the checker has fewer roots to start
# from, so it could only report more, never hide a leak.
SANITIZER_ENV = \
	ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:print_stacktrace=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer

.PHONY: run test test-asan bench build deps configure portable clean fuzz

deps:
	./scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD_DIR)

# Only what the portable folder needs: the program, the launcher and the tools that
# make its first word base. The tests and benchmarks are built by `make test`.
portable: configure
	cmake --build $(BUILD_DIR) --target portable

run: portable
	cd $(PORTABLE) && ./LexaroPortable

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

# The whole project and its tests built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a folder of its own. The build runs instrumented
# tools too (the starter words), so it gets the same settings as the tests.
test-asan: deps
	@if [ ! -f $(ASAN_DIR)/build.ninja ]; then \
		CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DLEXARO_SANITIZE=ON $(CMAKE_FLAGS); fi
	$(SANITIZER_ENV) cmake --build $(ASAN_DIR)
	cd $(ASAN_DIR) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 1200

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks
	$(BUILD_DIR)/bench/store_bench
	$(BUILD_DIR)/bench/wordlist_bench
	$(BUILD_DIR)/bench/exercise_bench
	$(BUILD_DIR)/bench/trainer_bench
	$(BUILD_DIR)/bench/startup_bench
	$(BUILD_DIR)/bench/exchange_bench
	$(BUILD_DIR)/bench/printing_bench
	$(BUILD_DIR)/bench/readers_bench
	$(BUILD_DIR)/bench/statement_bench
	$(BUILD_DIR)/bench/schedule_bench
	$(BUILD_DIR)/bench/review_bench
	$(BUILD_DIR)/bench/schedule_stats_bench
	$(BUILD_DIR)/bench/starter_bench
	$(BUILD_DIR)/bench/dictionary_bench
	$(BUILD_DIR)/bench/anki_bench
	$(BUILD_DIR)/bench/server_bench

# The fuzz targets in build-fuzz, each run FUZZ_SECONDS (60); see scripts/fuzz.
fuzz: deps
	./scripts/fuzz

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
