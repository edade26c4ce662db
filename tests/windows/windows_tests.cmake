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
  plomir_add_test(windows_editor_host SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_host.cpp LIBS plomir_editor_draw plomir_params plomir_vst3_api user32 gdi32)
  target_compile_definitions(windows_editor_host PRIVATE PLOMIR_BUNDLE_PATH="$<TARGET_FILE:PLOMIR>")
  add_dependencies(windows_editor_host PLOMIR)
endif()

# Not a test of this build: scripts/test.d/85-windows-setup.sh runs it under
# wine on the copy the setup program installed, with an installed preset.
add_executable(installed_bundle_check ${CMAKE_CURRENT_LIST_DIR}/installed_bundle_check.cpp
  ${CMAKE_SOURCE_DIR}/tools/vst_preset_file.cpp)
target_link_libraries(installed_bundle_check PRIVATE plomir_vst3_api)

# The test programs that make up the Windows run. Host-level tests load the
# real DLL through the portable loader; the unit tests run the same libraries
# compiled for Windows. Every other program under tests/ depends on Linux (ELF
# symbol tables, replacing the C allocator, X11, libsndfile, the Linux run-loop
# faces) and stays out: it is not built here and CTest does not list it.
if(NOT DEFINED PLOMIR_WINDOWS_TESTS)
  set(PLOMIR_WINDOWS_TESTS
    windows_module_test windows_editor_host
    factory_test processor_host_test controller_host_test editor_bundle_test clap_host_test
    memory_test numerics_test param_table_test param_text_test state_chunk_test plomir_engine_tests
    processor_handover_test editor_test editor_core_test draw_primitives_test editor_frame_test)
endif()

# Starting a program under wine costs far more than a test case, so CTest runs
# each program once with all its cases instead of once per discovered case.
function(plomir_run_whole_programs dir recurse)
  if(recurse)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      plomir_run_whole_programs(${sub} TRUE)
    endforeach()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(includes DIRECTORY ${dir} PROPERTY TEST_INCLUDE_FILES)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    if(target IN_LIST PLOMIR_WINDOWS_TESTS)
      list(FILTER includes EXCLUDE REGEX "/${target}\\[[0-9]+\\]_include\\.cmake$")
      get_target_property(binary_dir ${target} BINARY_DIR)
      add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${binary_dir})
    elseif(recurse)
      list(FILTER includes EXCLUDE REGEX "/${target}\\[[0-9]+\\]_include\\.cmake$")
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
  endforeach()
  set_property(DIRECTORY ${dir} PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()
plomir_run_whole_programs(${CMAKE_SOURCE_DIR} FALSE)
plomir_run_whole_programs(${CMAKE_SOURCE_DIR}/tests TRUE)
