#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and testing Cardimex use, skipping those
# already installed. Run as root (or with sudo) on Debian 12.
#   scripts/install-deps.sh            build and run
#   scripts/install-deps.sh --test     also what the tests use (independent readers)
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev zlib1g-dev
          libsodium-dev libxxhash-dev libdeflate-dev libfreexl-dev libphonenumber-dev libgtest-dev libbenchmark-dev qt6-svg-dev qt6-translations-l10n)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(xvfb python3 python3-vobject python3-openpyxl python3-xlrd python3-olefile)
    packages+=(desktop-file-utils appstream man-db groff-base dpkg-dev file) # scripts/check-install.sh
    # scripts/package.sh and check-install.sh: the package build (debhelper), its checks
    # (lintian, hardening-check from devscripts) and the window under a headless Weston.
    packages+=(build-essential debhelper devscripts lintian weston qt6-wayland)
    packages+=(hyperfine) # bench/bench_starter.sh
    packages+=(x11-apps netpbm fonts-wqy-microhei) # scripts/screenshot.sh
    packages+=(libreoffice-calc-nogui) # the workbook tests open our XLSX and XLS files in a real spreadsheet program
    packages+=(clang libclang-rt-14-dev) # the fuzz targets (libFuzzer) of scripts/fuzz.sh
    packages+=(clang-format clang-tidy) # scripts/check-format.sh, scripts/tidy.sh
    packages+=(bash-completion zsh fish) # the converter's completion scripts, run in each shell
    packages+=(libez-vcard-java default-jdk-headless) # ez-vcard reads our .vcf outputs (vCardInteropCorpus)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
