# The VST 3 bundle: one shared module that links every part of the plug-in.
set(PLOMIR_BUNDLE_DIR ${CMAKE_BINARY_DIR}/PLOMIR.vst3)
if(WIN32)
  set(PLOMIR_BUNDLE_ARCH_DIR ${PLOMIR_BUNDLE_DIR}/Contents/x86_64-win)
else()
  set(PLOMIR_BUNDLE_ARCH_DIR ${PLOMIR_BUNDLE_DIR}/Contents/x86_64-linux)
endif()

if(NOT EXISTS ${CMAKE_SOURCE_DIR}/module/entry.cpp)
  return()
endif()
add_library(PLOMIR MODULE ${CMAKE_SOURCE_DIR}/module/entry.cpp)
target_link_libraries(PLOMIR PRIVATE plomir_module)
foreach(lib plomir_processor plomir_controller plomir_editor plomir_editor_platform)
  if(TARGET ${lib})
    target_link_libraries(PLOMIR PRIVATE ${lib})
  endif()
endforeach()
set_target_properties(PLOMIR PROPERTIES
  PREFIX ""
  OUTPUT_NAME PLOMIR
  LIBRARY_OUTPUT_DIRECTORY ${PLOMIR_BUNDLE_ARCH_DIR})
if(WIN32)
  set_target_properties(PLOMIR PROPERTIES SUFFIX ".vst3")
endif()
