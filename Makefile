# Top-level driver: `make run` builds a Release binary and starts it on the source tree's data;
# `make test` builds and runs every test in Release and under the address/undefined sanitizers.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
CMAKE   ?= cmake

RELEASE  = $(BUILD)/release
SANITIZE = $(BUILD)/sanitize

.PHONY: all release sanitize run test test-release test-sanitize bench install uninstall clean

all: release

$(RELEASE)/CMakeCache.txt:
	$(CMAKE) -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)

$(SANITIZE)/CMakeCache.txt:
	$(CMAKE) -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE=ON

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
