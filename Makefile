# Nakhlora AI desktop: `make run` opens the app, `make test` runs every test suite.
# Both first install what this machine lacks (scripts/setup).

SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
export NEXT_TELEMETRY_DISABLED := 1

BUILD := $(CURDIR)/build
JOBS ?= $(shell nproc)
# A release passes its own installer: make INSTALLER=path/to/setup.exe
DEV_INSTALLER := $(BUILD)/installer/dev-setup.exe
INSTALLER ?= $(DEV_INSTALLER)
WINDOW_ICON := $(BUILD)/window-icon.rgba
CMAKE_FLAGS = -DNAKHLORA_WEB_OUT=$(CURDIR)/web/out "-DNAKHLORA_INSTALLER=$(INSTALLER)" \
              -DNAKHLORA_WINDOW_ICON=$(WINDOW_ICON)

.PHONY: all setup web host asan fuzz-build run test test-host test-asan test-web test-fuzz fuzz bench clean

all: host

setup:
	@scripts/setup

web: setup
	cd web && npx next build > $(BUILD)/web-build.log 2>&1 || { cat $(BUILD)/web-build.log; exit 1; }
	@echo "web: pages built into web/out"

$(BUILD):
	mkdir -p $(BUILD)

$(WINDOW_ICON): icons/32x32.png | $(BUILD)
	scripts/make-art --window-icon $@

$(DEV_INSTALLER): packaging/windows/installer.nsi icons/icon.ico scripts/make-installer | $(BUILD)
	scripts/make-installer $@

host: setup | $(BUILD)
	$(MAKE) --no-print-directory web $(WINDOW_ICON) $(if $(filter $(DEV_INSTALLER),$(INSTALLER)),$(DEV_INSTALLER))
	cmake -S host -B $(BUILD)/host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAKHLORA_BIN_DIR=$(BUILD) $(CMAKE_FLAGS) > /dev/null
	cmake --build $(BUILD)/host -j $(JOBS)

# The core and the tools under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: host
	cmake -S host -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DNAKHLORA_SANITIZE=ON -DNAKHLORA_HOST=OFF $(CMAKE_FLAGS) > /dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)

run: host
	scripts/run-app $(BUILD)/app

test: asan
	$(MAKE) --no-print-directory test-host test-asan test-web test-fuzz

test-host:
	ctest --test-dir $(BUILD)/host --output-on-failure -j $(JOBS)

test-asan:
	ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS)

test-web:
	cd web && npm run --silent test:unit

fuzz-build: host
	cmake -S host -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAKHLORA_FUZZ=ON -DNAKHLORA_HOST=OFF \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS) > /dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target bridge_fuzz

# A bounded fuzzing run belongs to the tests; `make fuzz` runs long.
FUZZ_SECONDS ?= 30
test-fuzz: fuzz-build
	scripts/fuzz $(BUILD)/fuzz $(FUZZ_SECONDS)

fuzz: FUZZ_SECONDS = 1800
fuzz: test-fuzz

bench: host
	cmake -S host -B $(BUILD)/host -DNAKHLORA_BENCH=ON > /dev/null
	cmake --build $(BUILD)/host -j $(JOBS) --target host_bench
	$(BUILD)/host/host_bench
	scripts/bench-startup $(BUILD)/app

clean:
	rm -rf $(BUILD) web/out web/.next
