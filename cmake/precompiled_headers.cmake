# Precompiled headers: the headers that most of a target's files include and
# that cost the most to read (nlohmann/json, GTK and WebKitGTK, GoogleTest)
# are compiled once per target, or once for all the test programs, rather than
# once per file. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them
# (to check that each file includes what it uses).
set(KALVO_PCH_CORE
  <nlohmann/json.hpp>
  <filesystem>
  <functional>
  <optional>
  <string>
  <string_view>
  <vector>
)
set(KALVO_PCH_PLATFORM
  ${KALVO_PCH_CORE}
  <gtk/gtk.h>
  <webkit2/webkit2.h>
)
set(KALVO_PCH_TESTS
  ${KALVO_PCH_CORE}
  <gmock/gmock.h>
  <gtest/gtest.h>
)
