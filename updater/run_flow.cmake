# The updater window's run flow and the bodies of its worker threads
# (portable), with their tests.
kavrel_library(kavrel_updater_run
  SOURCES run_flow.cpp run_threads.cpp
  LIBS kavrel_updater_core kavrel_text_table kavrel_format)

kavrel_test(kavrel_updater_run_test
  SOURCES run_flow_test.cpp run_threads_test.cpp
  LIBS kavrel_updater_run kavrel_platform_testing)
