#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts Cardimex on the sample file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DCARDIMEX_BUILD_TESTS=OFF -DCARDIMEX_BUILD_BENCH=OFF
exec "$root/build/app/cardimex" "${@:-$root/examples/contacts.vcf}"
