# Windows-only tests: the module's image and COM result values, and the editor
# in a real window. Included at the end of the top-level directory by
# cmake/windows-tests.cmake on Windows builds, once every library target exists.
find_package(GTest REQUIRED)
include(GoogleTest)

if(NOT TARGET PLOMIR)
  return()
endif()

plomir_add_test(windows_module_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_module_test.cpp LIBS plomir_vst3_api)
target_compile_definitions(windows_module_test PRIVATE PLOMIR_BUNDLE_PATH="$<TARGET_FILE:PLOMIR>")
add_dependencies(windows_module_test PLOMIR)

if(TARGET plomir_editor_draw)
  plomir_add_test(windows_editor_host SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_host.cpp LIBS plomir_editor_draw plomir_params user32 gdi32)
  target_compile_definitions(windows_editor_host PRIVATE PLOMIR_BUNDLE_PATH="$<TARGET_FILE:PLOMIR>")
  add_dependencies(windows_editor_host PLOMIR)
endif()
