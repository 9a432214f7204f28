#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree, installs the tree into a scratch root
# and checks what a desktop installs: the desktop entry (desktop-file-validate), the AppStream
# metadata (appstreamcli validate), the manual pages (man), and the package (lintian; errors fail).
# Usage: scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-${QALMOR_BUILD_DIR:-$ROOT/build}}" && pwd)"
WORK="$(mktemp -d /tmp/qalmor-package.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

echo "== build what is installed"
cmake --build "$BUILD_DIR" --target qalmor qalmor-pdf-engine qalmor-server qalmor_man_pages qalmor_changelog >/dev/null

echo "== install into a scratch root"
DESTDIR="$WORK/root" cmake --install "$BUILD_DIR" --prefix /usr >/dev/null
STAGE="$WORK/root/usr"
for f in bin/qalmor bin/qalmor-server libexec/qalmor-pdf-engine share/applications/org.qalmor.Library.desktop \
         share/metainfo/org.qalmor.Library.metainfo.xml share/man/man1/qalmor.1.gz \
         share/man/man1/qalmor-server.1.gz share/doc/qalmor/copyright; do
  [ -e "$STAGE/$f" ] || { echo "missing in the install: /usr/$f"; exit 1; }
done
for size in 16 24 32 48 64 128 256 512; do
  [ -e "$STAGE/share/icons/hicolor/${size}x${size}/apps/qalmor.png" ] || { echo "missing icon ${size}x${size}"; exit 1; }
done
(cd "$WORK/root" && find . -type f | sort)

echo "== desktop-file-validate"
desktop-file-validate "$STAGE/share/applications/org.qalmor.Library.desktop"
echo "clean"

echo "== appstreamcli validate"
appstreamcli validate --no-net "$STAGE/share/metainfo/org.qalmor.Library.metainfo.xml"

echo "== manual pages"
for page in qalmor qalmor-server; do
  MANWIDTH=80 man --warnings -l "$STAGE/share/man/man1/$page.1.gz" >/dev/null
done
echo "clean"

echo "== cpack -G DEB"
(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/package" >/dev/null)
DEB="$(ls "$WORK"/package/*.deb)"
dpkg-deb --info "$DEB" | sed -n '/Package:/,$p'

echo "== lintian"
# Errors fail the run; warnings are shown.
lintian --fail-on error --no-tag-display-limit "$DEB"
echo "lintian: no errors"
