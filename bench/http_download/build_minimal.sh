#!/usr/bin/env bash
# Builds the minimal custom-scheme program into the file it is given.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck disable=SC2046
g++ -O2 -std=c++20 minimal_scheme.cpp -o "$1" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
