# Top-level driver: `make run` builds a Release binary and starts it on the source tree's data;
# `make test` builds and runs every test in Release and under the address/undefined sanitizers.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
CMAKE   ?= cmake

RELEASE  = $(BUILD)/release
SANITIZE = $(BUILD)/sanitize

.PHONY: all release sanitize run test test-release test-sanitize bench install uninstall clean fuzz fuzz-run

all: release

$(RELEASE)/CMakeCache.txt:
	$(CMAKE) -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)

$(SANITIZE)/CMakeCache.txt:
	$(CMAKE) -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DTARVIK_SANITIZE=ON

release: $(RELEASE)/CMakeCache.txt
	$(CMAKE) --build $(RELEASE) -j $(JOBS)

sanitize: $(SANITIZE)/CMakeCache.txt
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
# with the longest input of fuzz/max_len.
FUZZ = $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ $(CMAKE) -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON -DTARVIK_TESTS=OFF
	$(CMAKE) --build $(FUZZ) -j $(JOBS)

fuzz-run: fuzz
	@for t in $(FUZZ)/fuzz_*; do \
	  name=$$(basename $$t); target=$${name#fuzz_}; mkdir -p $(FUZZ)/corpus/$$name; \
	  max_len=$$(awk -v t=$$target '$$1 == t { print $$2 }' fuzz/max_len); \
	  echo "== $$name (max_len $${max_len:-default})"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) $${max_len:+-max_len=$$max_len} -print_final_stats=1 \
	    $(FUZZ)/corpus/$$name fuzz/seeds/$$target 2>&1 \
	    | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' ; \
	done

install:
	$(CMAKE) -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	$(CMAKE) --build $(RELEASE) -j $(JOBS)
	$(CMAKE) --install $(RELEASE) --prefix $(PREFIX)

uninstall:
	rm -f $(PREFIX)/bin/tarvikchess
	rm -rf $(PREFIX)/share/tarvikchess
	rm -f $(PREFIX)/share/man/man6/tarvikchess.6

clean:
	rm -rf $(BUILD)
