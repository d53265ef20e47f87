# Front door of the build. `make` builds the optimised programs, `make test`
# builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test and then the fuzzers, `make demo` runs the calculator on the bundled
# example, `make install` installs the programs and their manual pages.

BUILD ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
CMAKE ?= cmake
CTEST ?= ctest
FUZZ_CXX ?= clang++
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = weights_file values_file sheet outline migration page_escape form_decoder
PREFIX ?= /usr/local
DESTDIR ?=

# Debian packages the build needs, and those the tests need besides; a
# missing one is installed (apt-get as root) or named, and the make stops.
BUILD_PACKAGES = cmake g++ pkg-config libncurses-dev libyaml-cpp-dev nlohmann-json3-dev libcsv-dev \
  libmicrohttpd-dev libgnutls28-dev libsqlite3-dev
TEST_PACKAGES = libgtest-dev tmux groff-base clang libclang-rt-14-dev chromium libcurl4-openssl-dev curl \
  slowhttptest gnutls-bin testssl.sh
ENSURE_PACKAGES = sh scripts/ensure-packages

.PHONY: all test demo demo-editor bench fuzz install man-check clean packages test-packages

# `make` alone builds the programs (the first rule below only checks packages).
.DEFAULT_GOAL := all

packages:
	@$(ENSURE_PACKAGES) $(BUILD_PACKAGES)

test-packages: packages
	@$(ENSURE_PACKAGES) $(TEST_PACKAGES)

# The browser tests run on node, with the npm packages (puppeteer-core,
# axe-core) that the lock file in e2e/browser names; they are installed
# again when it changes. npm comes with nodejs on some machines and as
# Debian's npm on others.
BROWSER_PACKAGES = nodejs
BROWSER_STAMP = e2e/browser/node_modules/.installed
.PHONY: browser-packages
browser-packages: $(BROWSER_STAMP)
$(BROWSER_STAMP): e2e/browser/package.json e2e/browser/package-lock.json
	@$(ENSURE_PACKAGES) $(BROWSER_PACKAGES)
	@command -v npm > /dev/null || $(ENSURE_PACKAGES) npm
	cd e2e/browser && npm ci --no-audit --no-fund --loglevel=error
	touch $@

all: packages
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# The end-to-end tests run the optimised programs of $(BUILD) in tmux. The
# fuzzers run even when a ctest test failed; the last line counts ctest's
# tests and the fuzz targets ("N passed, N failed"), and the make fails when
# anything failed.
test: test-packages browser-packages all
	$(CMAKE) -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_TESTS=ON \
	  -DVORN_PROGRAMS_DIR=$(CURDIR)/$(BUILD)
	$(CMAKE) --build $(TEST_BUILD) -j $(JOBS)
	@rm -f $(TEST_BUILD)/ctest.log $(TEST_BUILD)/ctest.status
	cd $(TEST_BUILD) && { $(CTEST) --output-on-failure -j $(JOBS); echo $$? > ctest.status; } 2>&1 | tee ctest.log
	-@$(MAKE) --no-print-directory fuzz
	@sh scripts/test-summary $(TEST_BUILD)/ctest.log $(TEST_BUILD)/ctest.status $(FUZZ_BUILD)/results \
	  $(FUZZ_TARGETS)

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
# and `vorncalc --explain --format json` against the report,
# a scripted editor session on a small and a very wide tree, vornwgt's
# show and build on a million features and on 100,000 levels, and the
# reading of an outline and of a sheet at 100, 200 and 400 MB.
bench: packages
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target vorncalc vornwgt vornval calc_bench editor_bench wgt_bench \
	  input_bench
	$(BUILD)/calc_bench $(BUILD)/vorncalc $(BUILD)/bench-data
	$(BUILD)/editor_bench $(BUILD)/bench-editor
	$(BUILD)/wgt_bench $(BUILD)/vornwgt $(BUILD)/bench-wgt
	$(BUILD)/input_bench $(BUILD)/vornwgt $(BUILD)/vornval $(BUILD)/bench-inputs
	@$(ENSURE_PACKAGES) testssl.sh gnutls-bin
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target vornweb
	sh bench/tls_check.sh $(BUILD)/vornweb

# The file readers under libFuzzer, built with clang in $(FUZZ_BUILD): first
# the inputs that once found a fault (fuzz/regressions), then each target for
# FUZZ_SECONDS seconds from the seeds in fuzz/corpus. The inputs it finds go
# to $(FUZZ_BUILD)/corpus, a failing input to $(FUZZ_BUILD)/artifacts (check
# it in under fuzz/regressions/TARGET), the log to $(FUZZ_BUILD)/TARGET.log.
# Every target runs even after one failed; $(FUZZ_BUILD)/results gets a line
# "passed TARGET" or "failed TARGET" for each.
fuzz: test-packages
	@mkdir -p $(FUZZ_BUILD) && rm -f $(FUZZ_BUILD)/results
	$(CMAKE) -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVORN_FUZZ=ON -DVORN_TESTS=OFF
	$(CMAKE) --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzzer)
	@failed=0; for target in $(FUZZ_TARGETS); do \
	  fuzzer=$(FUZZ_BUILD)/$${target}_fuzzer; log=$(FUZZ_BUILD)/$$target.log; result=passed; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target $(FUZZ_BUILD)/artifacts/$$target; \
	  found=$$(find fuzz/regressions/$$target -type f 2>/dev/null || true); \
	  if [ -n "$$found" ] && ! $$fuzzer $$found > $$log 2>&1; then tail -n 40 $$log; result=failed; fi; \
	  if [ $$result = passed ]; then \
	    echo "fuzzing $$target for $(FUZZ_SECONDS) s"; \
	    if $$fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=10 -print_final_stats=1 \
	      -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$target/ $(FUZZ_BUILD)/corpus/$$target fuzz/corpus/$$target \
	      > $$log 2>&1; then grep -E '^stat::number_of_executed_units' $$log; else tail -n 40 $$log; result=failed; fi; \
	  fi; \
	  echo "$$result $$target" >> $(FUZZ_BUILD)/results; \
	  [ $$result = passed ] || failed=1; \
	done; exit $$failed

# The programs into $(DESTDIR)$(PREFIX)/bin, the manual pages into
# $(DESTDIR)$(PREFIX)/share/man/man1.
install: all
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)"

# The manual pages through groff, which must not warn.
man-check:
	@for page in man/*.1; do \
	  warnings=$$(groff -man -Tutf8 -ww -z $$page 2>&1); \
	  if [ -n "$$warnings" ]; then echo "$$warnings"; exit 1; fi; \
	  echo "$$page: no warnings"; \
	done

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD)
