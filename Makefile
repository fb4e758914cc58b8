# Top-level driver: `make run` builds a Release binary and starts it on the source tree's data;
# `make test` builds and runs every test in Release and under the address/undefined sanitizers.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
CMAKE   ?= cmake
# WERROR=ON turns every compiler warning into an error; CI builds with it. Given on the command
# line, it is applied to an existing build tree too.
WERROR  ?= OFF

RELEASE  = $(BUILD)/release
SANITIZE = $(BUILD)/sanitize
PACKAGE  = $(BUILD)/package

# The prefix is compiled into the program as its data directory: the Release tree is reconfigured
# whenever it was made for another prefix than the one asked for (install always asks; release
# only when PREFIX is given), which recompiles only the few files that use it.
PREFIX_ABS  = $(abspath $(PREFIX))
DEST        = $(if $(DESTDIR),$(abspath $(DESTDIR)))
INSTALL_TO  = $(DEST)$(PREFIX_ABS)
CONFIGURE   = prefix="$$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' $(RELEASE)/CMakeCache.txt 2>/dev/null)"; \
	if [ ! -f $(RELEASE)/CMakeCache.txt ] || [ "$$prefix" != "$(PREFIX_ABS)" ]; then \
	  $(CMAKE) -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$(PREFIX_ABS)"; fi
# Each install keeps CMake's list of the files it wrote (under DESTDIR), one list per destination,
# so that uninstall removes exactly those and nothing a user put beside them.
INSTALL_LIST = $(RELEASE)/installed/$(shell printf '%s' "$(INSTALL_TO)" | cksum | cut -d' ' -f1).txt

.PHONY: all release sanitize run test test-release test-sanitize test-install bench install uninstall \
	package clean fuzz fuzz-run

all: release

$(RELEASE)/CMakeCache.txt:
	$(CMAKE) -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$(PREFIX_ABS)" -DTARVIK_WERROR=$(WERROR)

$(SANITIZE)/CMakeCache.txt:
	$(CMAKE) -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DTARVIK_SANITIZE=ON -DTARVIK_WERROR=$(WERROR)

release: $(RELEASE)/CMakeCache.txt
ifneq ($(origin PREFIX),file)
	@$(CONFIGURE)
endif
ifneq ($(origin WERROR),file)
	@$(CMAKE) -S . -B $(RELEASE) -DTARVIK_WERROR=$(WERROR) > /dev/null
endif
	$(CMAKE) --build $(RELEASE) -j $(JOBS)

sanitize: $(SANITIZE)/CMakeCache.txt
ifneq ($(origin WERROR),file)
	@$(CMAKE) -S . -B $(SANITIZE) -DTARVIK_WERROR=$(WERROR) > /dev/null
endif
	$(CMAKE) --build $(SANITIZE) -j $(JOBS)

run: release
	TARVIKCHESS_PKGDATADIR=$(CURDIR)/data $(RELEASE)/tarvikchess $(ARGS)

test: test-release test-sanitize

test-release: release
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize
	cd $(SANITIZE) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: release
	printf 'bench\nquit\n' | $(RELEASE)/tarvikchess --uci

# libFuzzer targets under ASan and UBSan (clang); `make fuzz-run FUZZ_SECONDS=60` runs each one
# with the longest input of fuzz/max_len, tried from the start (-len_control=0) rather than reached
# only after a long run.
FUZZ = $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ $(CMAKE) -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON -DTARVIK_TESTS=OFF \
	  -DTARVIK_WERROR=$(WERROR)
	$(CMAKE) --build $(FUZZ) -j $(JOBS)

fuzz-run: fuzz
	@for t in $(FUZZ)/fuzz_*; do \
	  name=$$(basename $$t); target=$${name#fuzz_}; mkdir -p $(FUZZ)/corpus/$$name; \
	  max_len=$$(awk -v t=$$target '$$1 == t { print $$2 }' fuzz/max_len); \
	  echo "== $$name (max_len $${max_len:-default})"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) $${max_len:+-max_len=$$max_len} -len_control=0 -print_final_stats=1 \
	    $(FUZZ)/corpus/$$name fuzz/seeds/$$target 2>&1 \
	    | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' ; \
	done

install:
	@$(CONFIGURE)
	$(CMAKE) --build $(RELEASE) -j $(JOBS) --target tarvikchess
	DESTDIR="$(DEST)" $(CMAKE) --install $(RELEASE)
	@mkdir -p $(RELEASE)/installed && \
	while IFS= read -r file || [ -n "$$file" ]; do printf '%s%s\n' "$(DEST)" "$$file"; done \
	  < $(RELEASE)/install_manifest.txt > "$(INSTALL_LIST)"

uninstall:
	@if [ ! -f "$(INSTALL_LIST)" ]; then \
	  echo "No install to $(INSTALL_TO) is recorded in $(RELEASE): nothing removed." >&2; exit 1; fi
	@while IFS= read -r file || [ -n "$$file" ]; do \
	  if [ -e "$$file" ] || [ -L "$$file" ]; then rm -f -- "$$file" && echo "Removed $$file"; fi; \
	  dir=$$(dirname -- "$$file"); \
	  if [ "$$(basename -- "$$dir")" = tarvikchess ]; then rmdir -- "$$dir" 2>/dev/null || true; fi; \
	done < "$(INSTALL_LIST)"
	@rm -f "$(INSTALL_LIST)"

# A Debian package installing to /usr in Debian's layout, built in a tree of its own;
# `make package MAINTAINER='Name <address>'` names who builds it.
package:
	$(CMAKE) -S . -B $(PACKAGE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTARVIK_TESTS=OFF \
	  -DTARVIK_DEBIAN=ON -DTARVIK_HARDEN=ON $(if $(MAINTAINER),-DTARVIK_MAINTAINER="$(MAINTAINER)")
	$(CMAKE) --build $(PACKAGE) -j $(JOBS)
	cd $(PACKAGE) && cpack -G DEB

# Installs to two prefixes, a staging root and a moved copy from the Release tree, and runs each.
test-install: release
	tests/install.sh $(BUILD)

clean:
	rm -rf $(BUILD)
