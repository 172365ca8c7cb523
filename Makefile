# Entry points for people and CI. `make run` builds a release binary and checks this repository's
# docs; `make test` builds with sanitizers and runs every test suite.
BUILD_DIR ?= build/release
TEST_BUILD_DIR ?= build/sanitize
JOBS ?= $(shell nproc)
ARGS ?= check

.PHONY: deps build run test package bench bench-peers fuzz clean format

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tovik $(ARGS)

# Neovim, the real editor client of the language server's tests, is installed when the package
# archive can be reached; without it that one test is skipped with its reason.
test: deps
	@scripts/install-deps --clients || echo "make test: neovim could not be installed; its client test is skipped" >&2
	@cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVIK_SANITIZE=ON -DTOVIK_BUILD_TESTS=ON >/dev/null
	@cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	cd $(TEST_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The Debian package $(BUILD_DIR)/tovik_VERSION_ARCH.deb: the release binary, its manual page, shell
# completions and documentation; dependencies computed by dpkg-shlibdeps.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

bench:
	@scripts/install-deps --bench
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_TESTS=OFF -DTOVIK_BUILD_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)

# Every libFuzzer target (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build/fuzz; the README's fuzzing section says how to run each.
fuzz:
	@scripts/install-deps --fuzz
	@cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTOVIK_BUILD_TESTS=OFF -DTOVIK_BUILD_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

# tovik next to markdownlint-cli2 (installed by npm into a temporary directory) on the corpora and a
# synthetic workspace; needs Node 20 or later.
bench-peers: build
	bench/peers/run

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
