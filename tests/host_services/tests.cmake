# The service bodies and this platform's engines (src/host's kalvo_services),
# tested without the window; the plugin adapters need the host.
set(KALVO_TEST_LIBS kalvo_services)
