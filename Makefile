# The two commands of the README: `make run` builds and starts the editor
# (ARGS="..." passes options to it),
# `make test` builds and runs every test. Both install what is missing first.
# `make web` builds the editor's web page into build/web, `make serve`
# serves it on 127.0.0.1.

PACKAGES := cmake make g++ pkg-config python3 libx11-dev libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev \
            libpng-dev libxdamage-dev libxtst-dev xvfb xauth xdotool imagemagick x11-utils clang-format \
            dpkg-dev fakeroot lintian desktop-file-utils appstream man-db shared-mime-info \
            zlib1g-dev libpugixml-dev nlohmann-json3-dev libcli11-dev tiled
# The web page: its compiler, and the browser and node that its test drives.
WEB_PACKAGES := emscripten chromium nodejs npm
FUZZ_PACKAGES := clang libclang-rt-14-dev
JOBS ?= $(shell nproc)
LEVELS ?= levels
FUZZ_SECONDS ?= 60
PORT ?= 8080

.PHONY: all deps web-deps run build test asan nosdl bench soak fuzz package web serve clean

all: build

deps:
	@scripts/install-deps.sh $(PACKAGES)

# Only what builds or tests the web page needs the browser and its compiler.
web-deps: deps
	@scripts/install-deps.sh $(WEB_PACKAGES)

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Only the editor and its data files are built: the tests and benchmarks
# wait for `make test` and `make bench`. ARGS go to the editor:
# make run ARGS="--resume", make run ARGS="--scale 3".
run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target mbkedit
	mkdir -p $(LEVELS)
	cd $(LEVELS) && $(CURDIR)/build/release/mbkedit $(ARGS)

test: web-deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

asan: web-deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Everything but the window (no SDL needed), and every test that needs no window.
nosdl: deps
	cmake --preset nosdl
	cmake --build --preset nosdl -j $(JOBS)
	ctest --preset nosdl -j $(JOBS)

# The Debian package of the release build: build/release/mbkedit_VERSION_amd64.deb.
package: build
	cd build/release && cpack -G DEB
	@ls build/release/mbkedit_*_amd64.deb

bench: build
	build/release/bench/mbk_bench

SOAK_PASSES ?= 1000000
soak: build
	build/release/tests/mbk_soak $(SOAK_PASSES) 1

fuzz: deps
	@scripts/install-deps.sh $(FUZZ_PACKAGES)
	scripts/fuzz.sh $(FUZZ_SECONDS)

web: web-deps
	scripts/build-web.sh build/release build/web

serve: web
	node scripts/serve-web.mjs build/web $(PORT)

clean:
	rm -rf build
