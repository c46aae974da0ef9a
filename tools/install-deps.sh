#!/bin/sh
# Installs the Debian 12 packages that building, testing and running Tarvex
# need, and only those that are missing. Uses sudo when not run as root.
# A minimal Debian lacks some that fuller installs bring along: `file`, for
# one, which CPack needs to fill in the package's library dependencies.
# openbox, xdotool and tesseract-ocr drive and read the end-to-end tests'
# windows; clang-format and clang-tidy are the checks CI runs
# (tools/check-format.sh, tools/run-tidy.sh). systemd (systemd-analyze,
# systemctl, systemd-socket-activate) and init-system-helpers
# (deb-systemd-helper) check the user units, the package's maintainer
# scripts and the quote server's socket hand-over.
#
#   tools/install-deps.sh           what building, running and testing need
#   tools/install-deps.sh --bench   also what `make bench` needs: nginx (the
#                                   reference server) and apache2-utils (ab)
#
# nginx is left out of the plain run on purpose: installing it starts a web
# server for the whole machine, which nobody who only wants to run Tarvex
# asked for.
set -eu
packages="build-essential cmake ninja-build pkg-config
qt6-base-dev libcurl4-openssl-dev libglib2.0-dev libboost-dev libsystemd-dev
googletest libgtest-dev libbenchmark-dev libxml2-dev
clang libclang-rt-dev clang-format clang-tidy xvfb x11-apps imagemagick fonts-dejavu-core
desktop-file-utils shared-mime-info appstream xdg-utils
dpkg-dev fakeroot file librsvg2-bin x11-utils xdotool python3
systemd init-system-helpers
openbox tesseract-ocr tesseract-ocr-eng"
case ${1:-} in
    --bench) packages="$packages nginx apache2-utils" ;;
    "") ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
esac
missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    # Debian leaves sudo out when the installation was given a root password.
    echo "sudo is not installed: run this as root instead (su -c $0)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
