#!/usr/bin/env bash
# Sets everything up, builds the terminal and starts it against the simulated trading system.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target drun_trade_kv
# The simulated market moves by itself at a calm pace (orders a second; 0 keeps it still).
export ZYNSRL_SIM_ACTIVITY="${ZYNSRL_SIM_ACTIVITY-3}"
exec ./build/app/drun_trade_kv "$@"
