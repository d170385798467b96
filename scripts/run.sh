#!/usr/bin/env bash
# Sets everything up, builds the terminal and starts it against the simulated trading system.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target drun_trade_kv
exec ./build/app/drun_trade_kv "$@"
