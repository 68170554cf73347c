# Top-level entry points. `make run` and `make test` are all a newcomer needs.
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
SUPP       := $(CURDIR)/tests/sanitizers
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

# Every Debian package that building, testing and running need.
DEPS = build-essential cmake ninja-build pkg-config \
       qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev \
       libhidapi-dev libudev-dev liblz4-dev libglib2.0-dev libx11-dev libxi-dev libfontconfig-dev gsettings-desktop-schemas \
       cinnamon-desktop-data mate-settings-daemon-common xfconf libxfconf-0-3 libkf5config-bin dbus-daemon \
       libgtest-dev libgmock-dev libbenchmark-dev \
       xvfb xauth xdotool fonts-liberation2 \
       sway grim xwayland x11-xserver-utils qt6-wayland libwayland-dev \
       at-spi2-core python3-pyatspi \
       clang libclang-rt-14-dev python3 \
       desktop-file-utils appstream dpkg-dev \
       qemu-system-x86 busybox-static kmod udev \
       xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-libinput xinput

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build test run fuzz sanitize tsan snapshots install package clean

deps:
	@missing=""; \
	for p in $(DEPS); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	@# Debian's current kernel for tools/kernel-rig, into a cache outside the tree.
	tools/kernel-rig/fetch-kernel >/dev/null

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@# Says once, up front, when the kernel tests will be skipped.
	@tools/kernel-rig/run --check || true
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	tools/run/run-with-virtual-mouse.sh $(BUILD)/bin

# `make install PREFIX=/usr DESTDIR=/tmp/stage`; DESTDIR comes from the environment too.
# It installs what `make build` built and builds nothing itself, so
# `sudo make install` leaves no root-owned files in the build tree.
install:
	@test -f $(BUILD)/build.ninja || { echo "Nothing built yet: run make build first." >&2; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# build/vela-pro-software_<version>_<arch>.deb, for prefix /usr.
package: build
	cd $(BUILD) && cpack -G DEB

snapshots: build
	cmake --build $(BUILD) --target snapshots
	@echo "PNG files are in $(BUILD)/snapshots/"

# libFuzzer targets, built with clang in a separate tree and run one after the
# other, each for FUZZ_SECONDS or, when FUZZ_RUNS is given, for that many
# executions. Each starts from its checked-in seeds (tests/fuzz/corpus/NAME)
# and the corpus it grew before (FUZZ_BUILD/corpus/NAME); a run that hangs
# for 10 s on one input counts as a finding.
FUZZ_LIMIT = $(if $(FUZZ_RUNS),-runs=$(FUZZ_RUNS),-max_total_time=$(FUZZ_SECONDS))
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELA_FUZZ=ON -DVELA_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vela_fuzzers
	@for f in $(FUZZ_BUILD)/fuzz/*_fuzzer; do \
	  name=$$(basename $$f); echo "== $$name"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name tests/fuzz/corpus/$$name; \
	  $$f $(FUZZ_LIMIT) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/$$name- \
	    $(FUZZ_BUILD)/corpus/$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, in its own tree.
# The build runs instrumented tools too (the skin generator), so the options
# hold for both steps.
sanitize: export ASAN_OPTIONS = detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
sanitize: export LSAN_OPTIONS = suppressions=$(SUPP)/lsan.supp:print_suppressions=0
sanitize: export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELA_SANITIZE=address
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# Every test that starts threads (all of them but the benchmarks' and layer checks)
# under ThreadSanitizer, in its own tree.
tsan: export TSAN_OPTIONS = suppressions=$(SUPP)/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELA_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900 -E '^layers_'

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
