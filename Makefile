# The front door: `make run` and `make test` install what is missing,
# configure, build, and then run the program or every test.

PRESET ?= default
BUILD := build/$(PRESET)
PREFIX ?= /usr/local

# Debian packages the build, the tests and the benchmark scripts need
# (bench/compare_tcpdump.sh and bench/compare_replay.sh run tcpdump,
# tcpreplay and python3; the capture-without-root tests run setcap; the
# convert tests read a zone with a fall-back from tzdata; the fuzz preset
# builds with clang, whose libFuzzer and sanitizer runtimes are in
# libclang-rt-14-dev; mold links).
PACKAGES := cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev libgmock-dev \
            libbenchmark-dev tmux libpcap-dev iproute2 tshark tcpdump tcpreplay python3 libcap2-bin tzdata \
            clang libclang-rt-14-dev mold

.PHONY: run test fuzz soak build deps configure bench install clean

run: build
	$(BUILD)/lens

# The whole suite runs once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the test targets whose code runs threads
# (in the test or in the programs it starts: the label threads) once more
# under ThreadSanitizer; the test thread_tests_listed keeps this list and
# the label alike. Every program a test starts writes its sanitizer reports
# into that test's own directory, and the test fails on one.
THREAD_TESTS := ring_threads_test trace_test pcap_replay_test pcap_live_test simulated_test \
                etherlink_threads_test card_screen_test record_test convert_test lens_sanitizer_e2e_test \
                filter_editor_test record_series_test source_times_test expression_test sanitizer_watch_test \
                filters_test temporaries_test pcap_command_line_test lens_e2e_test subcommand_test \
                output_test standard_streams_test subcommand_interop_test report_against_screen_test \
                status_screen_test shell_menu_test line_input_test frame_list_test detail_view_test \
                help_viewer_test files_screen_test pool_commands_test filter_set_test report_command_test \
                report_interop_test headless_pool_test prompt_echo_test

test: build
	ctest --preset $(PRESET)
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset tsan
	cmake --build --preset tsan --target $(THREAD_TESTS)
	ctest --preset tsan -L threads
	$(MAKE) fuzz
	$(MAKE) soak

# Every fuzz target, two at a time, FUZZ_SECONDS seconds each (see
# fuzz/run_all.sh): fails on any crash, sanitizer report, timeout or
# running out of memory, naming the reproducer.
FUZZ_SECONDS ?= 60

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run_all.sh build/fuzz

# The soak (tests/soak): the whole program under load for SOAK_MINUTES
# beside a lens record --series, its figures printed; CI runs it for 3.
SOAK_MINUTES ?= 3

soak: build
	SOAK_MINUTES=$(SOAK_MINUTES) ctest --preset soak --timeout $$(awk 'BEGIN { print int($(SOAK_MINUTES) * 60 + 300) }')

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
