# Front door of the build. `make` builds the optimised programs, `make test`
# builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test, `make demo` runs the calculator on the bundled example.

BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
CMAKE ?= cmake

.PHONY: all test demo demo-editor bench clean

all:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# The end-to-end tests run the optimised programs of $(BUILD) in tmux.
test: all
	$(CMAKE) -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_TESTS=ON \
	  -DVORN_PROGRAMS_DIR=$(CURDIR)/$(BUILD)
	$(CMAKE) --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	cd examples/cars && ../../$(BUILD)/vorncalc

# VORNVAL on a copy of the example's weights file, in a scratch directory made
# anew each time: the editor asks for the name of a new values file.
demo-editor: all
	rm -rf $(BUILD)/demo-editor
	mkdir -p $(BUILD)/demo-editor
	cp examples/cars/CARS.WGT $(BUILD)/demo-editor/
	cd $(BUILD)/demo-editor && ../vornval

# Times `vorncalc --report` on a generated stress directory against `cat`,
# and a scripted editor session on a small and a very wide tree.
bench:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target vorncalc calc_bench editor_bench
	$(BUILD)/calc_bench $(BUILD)/vorncalc $(BUILD)/bench-data
	$(BUILD)/editor_bench $(BUILD)/bench-editor

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
