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

FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_DIR ?= build-fuzz

# libFuzzer runs for ever with an empty or zero time, and reads the time as an int, so that one
# past INT_MAX is no limit either: a run meant to be bounded refuses anything but a whole number
# of seconds from 1 to 2147483647, before anything is built.
empty :=
space := $(empty) $(empty)
kMaxSeconds := 2147483647
NotDigits = $(subst 0,,$(subst 1,,$(subst 2,,$(subst 3,,$(subst 4,,$(subst 5,,$(subst 6,,$(subst 7,,$(subst 8,,$(subst 9,,$(subst $(space),_,$(1))))))))))))
# The digits without their leading zeros (given at least one digit that is not 0).
NoLeadingZeros = $(if $(filter 0%,$(1)),$(call NoLeadingZeros,$(patsubst 0%,%,$(1))),$(1))
# How many digits: each followed by a space makes it a word.
DigitCount = $(words $(subst 0,0 ,$(subst 1,1 ,$(subst 2,2 ,$(subst 3,3 ,$(subst 4,4 ,$(subst 5,5 ,$(subst 6,6 ,$(subst 7,7 ,$(subst 8,8 ,$(subst 9,9 ,$(1))))))))))))
# Digits at most kMaxSeconds: fewer digits, or as many and not after it in sort order (which is
# the numbers' order for texts of one length).
NotAboveMax = $(if $(filter-out 0 1 2 3 4 5 6 7 8 9 10,$(call DigitCount,$(1))),,$(if $(filter 10,$(call DigitCount,$(1))),$(filter $(1),$(firstword $(sort $(1) $(kMaxSeconds)))),yes))
WholeSeconds = $(and $(subst 0,,$(1)),$(if $(call NotDigits,$(1)),,yes),$(call NotAboveMax,$(call NoLeadingZeros,$(1))))
CheckSeconds = $(if $(call WholeSeconds,$($(1))),,$(error $(1) is "$($(1))": give a whole number of seconds from 1 to $(kMaxSeconds)))
ifneq ($(filter fuzz,$(MAKECMDGOALS)),)
$(call CheckSeconds,FUZZ_SECONDS)
endif
ifneq ($(filter fuzz-smoke,$(MAKECMDGOALS)),)
$(call CheckSeconds,FUZZ_SMOKE_SECONDS)
endif

.PHONY: all setup configure build test bench run screenshots fuzz-build fuzz fuzz-smoke clean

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
	@$(BUILD_DIR)/Quillmere

# Every window offscreen, in a dark and a light theme, at scale 1 and 1.5; SHOTS_LANGUAGE=de
# builds every window in that language.
screenshots: build
	@rm -rf $(BUILD_DIR)/screenshots
	@for theme in grafite light; do \
	  QT_SCALE_FACTOR=1 $(BUILD_DIR)/Screenshots $(BUILD_DIR)/screenshots $$theme 1x $(SHOTS_LANGUAGE) || exit 1; \
	  QT_SCALE_FACTOR=1.5 $(BUILD_DIR)/Screenshots $(BUILD_DIR)/screenshots $$theme 1.5x $(SHOTS_LANGUAGE) || exit 1; \
	done
	@echo "screenshots in $(BUILD_DIR)/screenshots"

# Every program runs, whichever failed before it; the run fails at the end if any did.
bench: build
	@failed=; for b in $(BUILD_DIR)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  "$$b" --benchmark_counters_tabular=true || failed="$$failed $${b##*/}"; \
	done; \
	if [ -n "$$failed" ]; then echo "bench: failed:$$failed" >&2; exit 1; fi

# The libFuzzer targets of tests/fuzz, built with clang: the window-free core and the targets,
# nothing of the editor.
fuzz-build: setup
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithAssert -DQM_FUZZ=ON -DQM_BUILD_UI=OFF \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

# Each target runs its whole seed corpus, then fuzzes for the rest of FUZZ_SECONDS (new inputs
# go to $(FUZZ_DIR)/corpus); the first finding stops the run and is kept in $(FUZZ_DIR)/findings.
fuzz: fuzz-build
	@mkdir -p $(FUZZ_DIR)/findings
	@for target in $$(find $(FUZZ_DIR)/tests/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort); do \
		name=$${target##*/fuzz_}; \
		mkdir -p $(FUZZ_DIR)/corpus/$$name; \
		echo "fuzz: $$name for $(FUZZ_SECONDS) s"; \
		$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/findings/$$name- $(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name \
			2>$(FUZZ_DIR)/findings/$$name.log || { tail -n 60 $(FUZZ_DIR)/findings/$$name.log; \
			echo "fuzz: $$name found a failure; its input is in $(FUZZ_DIR)/findings"; exit 1; }; \
		grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' $(FUZZ_DIR)/findings/$$name.log; \
	done

# The same for a few seconds a target: what the continuous integration runs after make test.
fuzz-smoke:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)

clean:
	rm -rf build build-asan build-fuzz
