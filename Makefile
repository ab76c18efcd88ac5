# SPDX-License-Identifier: MIT
# make play   builds Coin Grab and opens it with the demo settings
# make test   builds it and runs every test, with no display needed
# make test-asan  runs every test again in a build with AddressSanitizer,
#             UndefinedBehaviorSanitizer and leak checking
# make install [PREFIX=/usr/local] [DESTDIR=...]
# make uninstall  removes what make install installed
# make deb    builds the Debian source and binary packages in build/deb/
#             with dpkg-buildpackage, the same bytes for one commit
#             wherever and whenever they are built
# make dist   writes the source tarball of the last commit,
#             build/coingrab-VERSION.tar.gz, and its SHA-256 beside it
#
# Each target first installs the Debian packages it needs that are missing:
# debian/control's Build-Depends, and for some the lists in
# tools/debian-packages/.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
# Warnings are errors in CI.
WERROR ?= $(if $(CI),ON,OFF)
JOBS ?= $(shell nproc)
NEEDS = build

.PHONY: play test test-asan configure program build deps install uninstall deb dist clean

# Only the program: the tests are built by make test.
play: NEEDS = build play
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

# What the last make install put in place, as CMake listed it.
uninstall:
	@test -f $(BUILD_DIR)/install_manifest.txt || { echo "make uninstall: nothing was installed from $(BUILD_DIR)" >&2; exit 1; }
	xargs --delimiter='\n' --no-run-if-empty rm -f -- <$(BUILD_DIR)/install_manifest.txt
	rm $(BUILD_DIR)/install_manifest.txt

# dpkg-buildpackage in a copy of the source's files (those git tracks, as
# they are in the tree, when it is a clone), so that the tree stays as it is
# and the packages land in build/deb/. The copy's modes do not depend on the
# umask of the checkout.
DEB_VERSION = $(shell dpkg-parsechangelog --show-field Version)
DEB_SOURCE = $(BUILD_DIR)/deb/coingrab-$(DEB_VERSION)
deb: deps
	rm -rf $(BUILD_DIR)/deb
	umask 022 && mkdir -p $(DEB_SOURCE)
	@if git rev-parse --git-dir >/dev/null 2>&1 && ! git diff --quiet HEAD; then \
	    echo "make deb: the packages hold uncommitted changes" >&2; fi
	{ git ls-files -z 2>/dev/null || \
	  find . -path ./$(BUILD_DIR) -prune -o -type f -printf '%P\0'; } | \
	    tar --null --files-from=- --ignore-failed-read --mode=u+rw,go=rX -cf - | (umask 022 && tar -C $(DEB_SOURCE) -xf -)
	cd $(DEB_SOURCE) && dpkg-buildpackage -us -uc -j$(JOBS)
	rm -rf $(DEB_SOURCE)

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
