# The front door: `make run` and `make test` install what is missing,
# configure, build, and then run the program or every test.

PRESET ?= default
BUILD := build/$(PRESET)
PREFIX ?= /usr/local

# Debian packages the build, the tests and the benchmark scripts need
# (bench/compare_tcpdump.sh and bench/compare_replay.sh run tcpdump,
# tcpreplay and python3; the capture-without-root tests run setcap; the
# convert tests read a zone with a fall-back from tzdata; mold links).
PACKAGES := cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev libgmock-dev \
            libbenchmark-dev tmux libpcap-dev iproute2 tshark tcpdump tcpreplay python3 libcap2-bin tzdata mold

.PHONY: run test build deps configure bench install clean

run: build
	$(BUILD)/lens

# The tests where threads meet run once more under ThreadSanitizer.
THREAD_TESTS := ring_threads_test trace_test pcap_replay_test pcap_live_test simulated_test etherlink_threads_test card_screen_test record_test convert_test lens_sanitizer_e2e_test filter_editor_test record_series_test source_times_test expression_test

test: build
	ctest --preset $(PRESET)
	cmake --preset tsan
	cmake --build --preset tsan --target $(THREAD_TESTS)
	ctest --preset tsan -L threads

build: configure
	cmake --build --preset $(PRESET)

configure: deps
	cmake --preset $(PRESET)

bench: build
	$(BUILD)/bench/lens_bench

# lens in PREFIX/bin, its help file in PREFIX/share/lens, its manual page
# in PREFIX/share/man/man1.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	  else \
	    echo "lens needs these Debian packages; install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

clean:
	rm -rf build
