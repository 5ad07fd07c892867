# Front door: make test, make bench, make test SANITIZE=1
SANITIZE ?= 0
BUILD_TYPE ?= RelWithAssert
JOBS ?= $(shell nproc)

# Clones in other folders share one compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-asan
CMAKE_FLAGS += -DQM_SANITIZE=ON
else
BUILD_DIR ?= build
endif

.PHONY: all setup configure build test bench run screenshots clean

all: build

setup:
	@bash scripts/setup $(BUILD_DIR)

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	@./$(BUILD_DIR)/Quillmere

# Every window offscreen, in a dark and a light theme, at scale 1 and 1.5.
screenshots: build
	@rm -rf $(BUILD_DIR)/screenshots
	@for theme in grafite light; do \
	  QT_SCALE_FACTOR=1 ./$(BUILD_DIR)/Screenshots $(BUILD_DIR)/screenshots $$theme 1x || exit 1; \
	  QT_SCALE_FACTOR=1.5 ./$(BUILD_DIR)/Screenshots $(BUILD_DIR)/screenshots $$theme 1.5x || exit 1; \
	done
	@echo "screenshots in $(BUILD_DIR)/screenshots"

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_counters_tabular=true || exit 1; done

clean:
	rm -rf build build-asan
