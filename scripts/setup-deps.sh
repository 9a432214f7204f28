#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git curl ca-certificates ccache lld
  qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-httpserver-dev
  qt6-translations-l10n
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qml6-module-qtquick-shapes qml6-module-qttest
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel
  qt6-pdf-dev qml6-module-qtquick-pdf qt6-lottie-dev qml6-module-qt-labs-lottieqt
  libqt6sql6-sqlite libqt6sql6-psql qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qcoro-qt6-dev qtkeychain-qt6-dev gnome-keyring zlib1g-dev libdeflate-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libglx-mesa0 libegl-mesa0 libgl-dev libegl-dev libxkbcommon-dev xvfb xauth x11-utils
  fonts-noto-core fonts-noto-ui-core
  dbus-daemon dbus-session-bus-common dbus-bin
  postgresql postgresql-client libpq-dev nginx
  python3 imagemagick wrk
  libmosquitto-dev mosquitto mosquitto-clients
  libqpdf-dev qpdf
  desktop-file-utils appstream lintian man-db dpkg-dev xdg-utils
  at-spi2-core python3-pyatspi
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "setup-deps: installing ${missing[*]}"
$SUDO apt-get update -o DPkg::Lock::Timeout=300 -qq
$SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
