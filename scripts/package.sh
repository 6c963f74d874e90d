#!/usr/bin/env bash
# Builds the Debian package into build-deb/ and checks it as a distribution would:
# appstreamcli and desktop-file-validate on the catalogue files, lintian on the package.
# Usage: scripts/package.sh        (then: sudo apt-get install ./build-deb/moravik_*.deb)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
scripts/install-deps.sh package

# Debian's hardening flags, as a distribution build would set them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

out=build-deb
rm -f "$out"/moravik_*.deb
CXXFLAGS="$CXXFLAGS" LDFLAGS="$LDFLAGS" cmake -S . -B "$out/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DMORAVIK_BUILD_TESTS=OFF
cmake --build "$out/build" --target moravik moravik-scan moravik_docs
(cd "$out/build" && cpack -G DEB -B "$PWD/..")
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/moravik_*.deb)

appstreamcli validate --no-net resources/io.github.moravik.Moravik.metainfo.xml
desktop-file-validate resources/io.github.moravik.Moravik.desktop
# Errors fail the build; warnings are printed for the record.
lintian --fail-on error --info "$deb"
echo "Built $deb"
