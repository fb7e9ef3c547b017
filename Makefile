# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
TIPO ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Extra CMake settings for a build folder (the sanitizer build adds its own).
CMAKE_ARGS ?=
# CI treats every compiler warning as an error.
ifeq ($(CI),true)
CMAKE_ARGS += -DVELMORA_WERROR=ON
endif
# Compiler cache entries are shared between clones of the project in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Room for the normal and the sanitizer builds side by side, so neither evicts the other.
export CCACHE_MAXSIZE ?= 20G
CTEST = cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

.PHONY: run test capturas sanitizado formato formato-revisar bench build deps clean

deps:
	@bash scripts/instalar-dependencias

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TIPO) $(CMAKE_ARGS)

# The compile commands of the last folder built, at the root where editors look for them.
build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	ln -sfn $(BUILD)/compile_commands.json compile_commands.json

# The program on the machine's own display, even from a shell left set up for the tests.
run: build
	env -u QT_QPA_PLATFORM $(BUILD)/src/velmora $(ARGS)

# Every test but the screenshot runs.
test: build
	$(CTEST) -LE capturas

# The screenshot runs: pictures to look at, saved in $(BUILD)/capturas.
capturas: build
	mkdir -p $(BUILD)/capturas
	$(CTEST) -L capturas
	@echo "Capturas en $(BUILD)/capturas"

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer, leaks included,
# in a folder of its own; any report fails the run. A small quarantine of freed memory keeps the
# tests that bound a reader's memory meaningful.
sanitizado:
	env ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=32 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  $(MAKE) test BUILD=build-sanitizado TIPO=Debug CMAKE_ARGS="$(CMAKE_ARGS) -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF"

# The sources as .clang-format lays them out: `formato` rewrites them, `formato-revisar` fails on any
# file that differs.
FUENTES = git ls-files -z -- '*.cpp' '*.h'
formato: deps
	$(FUENTES) | xargs -0 clang-format -i
formato-revisar: deps
	$(FUENTES) | xargs -0 clang-format --dry-run -Werror

bench: build
	$(BUILD)/bench/velmora_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)
