# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
KORVA := $(BUILD_DIR)/app/korva

.PHONY: all bootstrap configure build run test bench clean

all: build

bootstrap:
	@bash tools/bootstrap

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: bootstrap $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j2

# Builds only what the demo runs (the tool, the host and the module it loads), not the tests.
run: configure
	cmake --build $(BUILD_DIR) -j2 --target korva korva-host
	@bash tools/run-demo $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure --timeout 600

bench: build
	cmake --build $(BUILD_DIR) --target bench_devices bench_station bench_confirm bench_label_reading bench_label_generator bench_entry_list -j2
	$(BUILD_DIR)/bin/bench_devices
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/bench_station
	$(BUILD_DIR)/bin/bench_confirm
	$(BUILD_DIR)/bin/bench_label_reading
	$(BUILD_DIR)/bin/bench_label_generator
	$(BUILD_DIR)/bin/bench_entry_list

clean:
	rm -rf $(BUILD_DIR)
