# The service bodies and this platform's engines, built on their own so that
# they are tested without the window; the plugin adapters need the host.
pkg_check_modules(KALVO_SERVICE_DEPS REQUIRED IMPORTED_TARGET libcurl libsecret-1 libnotify gio-2.0 gtk+-3.0 libsodium)
if(NOT TARGET kalvo_service_engines)
  file(GLOB KALVO_SERVICE_ENGINE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/host/services/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/http_curl.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/cookie_jar.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/curl_failure.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/body_input_stream.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/opener_gio.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/process_exec.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/update_files.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/notification_libnotify.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/token_store_libsecret.cpp"
    "${CMAKE_SOURCE_DIR}/src/host/linux/save_dialog_gtk.cpp")
  add_library(kalvo_service_engines STATIC ${KALVO_SERVICE_ENGINE_SOURCES})
  target_link_libraries(kalvo_service_engines PUBLIC kalvo_core PkgConfig::KALVO_SERVICE_DEPS)
endif()
set(KALVO_TEST_LIBS kalvo_service_engines)
