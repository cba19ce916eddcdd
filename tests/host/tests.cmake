# The host's tests need the host's objects (GTK and WebKitGTK are linked in),
# brotli's encoder to build small asset tables of their own, and libsodium to
# check their script hashes.
pkg_check_modules(KALVO_HOST_TEST_DEPS REQUIRED IMPORTED_TARGET libbrotlienc libsodium)
set(KALVO_TEST_LIBS kalvo_host PkgConfig::KALVO_HOST_TEST_DEPS)
set(KALVO_TEST_NEEDS_HOST ON)
