# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
TIPO ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: run test bench build deps clean

deps:
	@bash scripts/instalar-dependencias

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TIPO)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program on the machine's own display, even from a shell left set up for the tests.
run: build
	env -u QT_QPA_PLATFORM $(BUILD)/src/velmora $(ARGS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	$(BUILD)/bench/velmora_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)
