target_sources(kavrel_platform PRIVATE file_names.cpp)
if(KAVREL_WINDOWS)
  target_sources(kavrel_platform PRIVATE win32/files_win.cpp win32/folder_tree_win.cpp)
else()
  target_sources(kavrel_platform PRIVATE posix/files_posix.cpp posix/folder_tree_posix.cpp)
endif()
kavrel_test(kavrel_files_test SOURCES files_test.cpp folder_tree_test.cpp
  LIBS kavrel_platform kavrel_platform_testing)
