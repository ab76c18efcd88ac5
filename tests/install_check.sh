#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary DESTDIR and checks the installed files
# as a desktop would read them.
set -euo pipefail
build=$1
app_id=$2
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT

DESTDIR=$destdir cmake --install "$build" --prefix /usr >/dev/null
share=$destdir/usr/share

for file in usr/bin/coingrab \
            "usr/share/applications/$app_id.desktop" \
            "usr/share/metainfo/$app_id.metainfo.xml" \
            "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
            usr/share/man/man6/coingrab.6.gz \
            usr/share/doc/coingrab/README.md \
            usr/share/doc/coingrab/docs/security.md; do
    [[ -f $destdir/$file ]] || { echo "not installed: $file" >&2; exit 1; }
done

desktop-file-validate "$share/applications/$app_id.desktop"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
grep -qx "Icon=$app_id" "$share/applications/$app_id.desktop"

# The manual page renders without complaint and covers what it must.
page=$(MANWIDTH=80 man --warnings -l "$share/man/man6/coingrab.6.gz" 2>"$destdir/man.err")
[[ ! -s $destdir/man.err ]] || { cat "$destdir/man.err" >&2; exit 1; }
for topic in --set-passwords --force --config --hash-password Password1 Password2 coingrab.ini \
             "EXIT STATUS" 74 78; do
    grep -qF -- "$topic" <<<"$page" || { echo "the manual page does not mention $topic" >&2; exit 1; }
done

# The installed program runs from where it was put.
"$destdir/usr/bin/coingrab" --version | grep -q '^coingrab (Coin Grab) '
echo "installed files are valid"
