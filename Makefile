# SPDX-License-Identifier: MIT
# make play   builds Coin Grab and opens it with the demo settings
# make test   builds it and runs every test, with no display needed
# make test-asan  runs every test again in a build with AddressSanitizer,
#             UndefinedBehaviorSanitizer and leak checking
# make install [PREFIX=/usr/local] [DESTDIR=...]
# make deb    builds a Debian package in build/deb/, the same bytes for one
#             commit wherever and whenever it is built
# make dist   writes the source tarball of the last commit,
#             build/coingrab-VERSION.tar.gz, and its SHA-256 beside it
#
# Each target first installs the Debian packages it needs that are missing.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
# Warnings are errors in CI.
WERROR ?= $(if $(CI),ON,OFF)
JOBS ?= $(shell nproc)
NEEDS = build

.PHONY: play test test-asan configure program build deps install deb dist clean

# Only the program: the tests are built by make test.
play: program
	./$(BUILD_DIR)/coingrab --config examples/coingrab.ini

test: NEEDS = build test
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel $(JOBS)

test-asan: NEEDS = build test
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan --parallel $(JOBS)
	ctest --preset asan --parallel $(JOBS)

deps:
	tools/install-deps $(NEEDS)

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	      -DCOINGRAB_WERROR=$(WERROR) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

program: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target coingrab

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Debian puts games in /usr/games.
deb: NEEDS = build package
deb: deps
	cmake -S . -B $(BUILD_DIR)/deb -DCMAKE_BUILD_TYPE=Release -DCOINGRAB_TESTS=OFF \
	      -DCOINGRAB_WERROR=$(WERROR) -DCMAKE_INSTALL_BINDIR=games
	cmake --build $(BUILD_DIR)/deb --parallel $(JOBS)
	cd $(BUILD_DIR)/deb && umask 022 && cpack -G DEB

VERSION = $(shell git show HEAD:CMakeLists.txt | sed -n 's/^project.coingrab VERSION \([^ ]*\).*/\1/p')
DIST = coingrab-$(VERSION).tar.gz
dist:
	@git diff --quiet HEAD || echo "make dist: uncommitted changes are not in $(DIST)" >&2
	mkdir -p $(BUILD_DIR)
	git -c tar.umask=0022 -c tar.tar.gz.command='gzip -9n' archive --prefix=coingrab-$(VERSION)/ \
	    --output=$(BUILD_DIR)/$(DIST) HEAD
	cd $(BUILD_DIR) && sha256sum $(DIST) >$(DIST).sha256

clean:
	rm -rf $(BUILD_DIR)
