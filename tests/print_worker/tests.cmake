# On Windows the shell fixtures are one program copied under each fixture's
# name (fixtures/worker_fixture.cpp); the tests find them in worker-fixtures/.
if(WIN32 AND NOT TARGET worker_fixture)
  add_executable(worker_fixture "${dir}/fixtures/worker_fixture.cpp")
  target_link_libraries(worker_fixture PRIVATE kalvo_core)
  set(KALVO_WORKER_FIXTURES "${CMAKE_BINARY_DIR}/worker-fixtures")
  foreach(fixture answers_and_keeps_running array_reply bom_reply bracket_log_line captures_request echo_args
                  floods_stderr logs_then_reply never_answers no_final_newline non_utf8_log_line refuses_input
                  silent_exit trailing_text)
    list(APPEND KALVO_WORKER_FIXTURE_COPIES
      COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:worker_fixture>" "${KALVO_WORKER_FIXTURES}/${fixture}.exe")
  endforeach()
  add_custom_command(TARGET worker_fixture POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${KALVO_WORKER_FIXTURES}" ${KALVO_WORKER_FIXTURE_COPIES})
endif()
