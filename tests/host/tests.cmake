# The host's tests need the host's objects (GTK and WebKitGTK are linked in).
set(KALVO_TEST_LIBS kalvo_host)
set(KALVO_TEST_NEEDS_HOST ON)
