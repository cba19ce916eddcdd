# The context's tests need the host's objects (the stand-in test reads the
# bridge scripts it shapes), brotli's encoder to build small asset tables of
# their own, and libsodium to check their script hashes.
pkg_check_modules(KALVO_CONTEXT_TEST_DEPS REQUIRED IMPORTED_TARGET libbrotlienc libsodium)
set(KALVO_TEST_LIBS kalvo_host PkgConfig::KALVO_CONTEXT_TEST_DEPS)
set(KALVO_TEST_NEEDS_HOST ON)
