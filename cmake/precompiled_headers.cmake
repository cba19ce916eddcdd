# Precompiled headers: nlohmann/json, which most of the core's and the
# services' files include, is compiled once per target rather than once per
# file. (The host's window layer and the test programs go without: with them,
# GCC 12 raises false array-bounds alarms on std::string copies there.)
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them (to check that
# each file includes what it uses).
set(KALVO_PCH_CORE
  <nlohmann/json.hpp>
  <filesystem>
  <functional>
  <optional>
  <string>
  <string_view>
  <vector>
)
