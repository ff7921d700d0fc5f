# Background threads of the portable modules: one owner of their lifetime.
find_package(Threads REQUIRED)
target_sources(kavrel_platform PRIVATE background_worker.cpp)
target_link_libraries(kavrel_platform PUBLIC Threads::Threads)
kavrel_test(kavrel_background_worker_test SOURCES background_worker_test.cpp LIBS kavrel_platform)
