#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on its embedded database
# (created on the first start in ~/.local/share/vandor/, asking for the first user).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh -DVANDOR_BUILD_TESTS=OFF -DVANDOR_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual display (xvfb-run)." >&2
  exec xvfb-run -a ./build/bin/vandor "$@"
fi
exec ./build/bin/vandor "$@"
