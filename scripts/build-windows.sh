#!/usr/bin/env bash
# Cross-builds the native core for Windows with mingw-w64 into build-windows/:
# kalvo_core, tools/dispatch.exe, binaries/print-worker.exe (the simulated
# worker) and the native tests as .exe programs. The desktop window (WebView2)
# is not part of this build. GoogleTest is built from Debian's source package
# with the same toolchain, as part of the build; nlohmann/json is header-only
# and taken as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${KALVO_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
DEPS=$BUILD_DIR/deps
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
JOBS=$(nproc)
# Ninja for a new build folder; an existing one keeps the generator it was made with.
generator() { [[ ! -f $1/CMakeCache.txt ]] && command -v ninja >/dev/null && echo "-G Ninja"; }

nlohmann=$DEPS/share/cmake/nlohmann_json
if [[ ! -f $nlohmann/nlohmann_jsonConfig.cmake ]]; then
  mkdir -p "$DEPS/include" "$nlohmann"
  cp -r /usr/include/nlohmann "$DEPS/include/"
  version=$(sed -n 's/.*PACKAGE_VERSION "\([0-9.]*\)".*/\1/p' /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake | head -1)
  cat > "$nlohmann/nlohmann_jsonConfig.cmake" <<CONFIG
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$DEPS/include")
endif()
CONFIG
  cat > "$nlohmann/nlohmann_jsonConfigVersion.cmake" <<CONFIG
set(PACKAGE_VERSION "$version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
CONFIG
fi

cmake -S . -B "$BUILD_DIR" $(generator "$BUILD_DIR") -DCMAKE_UNITY_BUILD=ON -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKALVO_BUILD_HOST=OFF -DKALVO_GTEST_SOURCE_DIR=/usr/src/googletest -Dnlohmann_json_DIR="$nlohmann" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" ${KALVO_WINDOWS_TARGETS:+--target $KALVO_WINDOWS_TARGETS}
