# The VST 3 bundle: one shared module that links every part of the plug-in.
#
#   PLOMIR.vst3/Contents/x86_64-linux/PLOMIR.so      (Linux)
#   PLOMIR.vst3/Contents/x86_64-win/PLOMIR.vst3      (Windows DLL)
#   PLOMIR.vst3/Contents/Resources/moduleinfo.json
set(PLOMIR_BUNDLE_DIR ${CMAKE_BINARY_DIR}/PLOMIR.vst3)
if(WIN32)
  set(PLOMIR_BUNDLE_ARCH_DIR ${PLOMIR_BUNDLE_DIR}/Contents/x86_64-win)
else()
  set(PLOMIR_BUNDLE_ARCH_DIR ${PLOMIR_BUNDLE_DIR}/Contents/x86_64-linux)
endif()
set(PLOMIR_MODULEINFO ${PLOMIR_BUNDLE_DIR}/Contents/Resources/moduleinfo.json)

if(NOT EXISTS ${CMAKE_SOURCE_DIR}/module/entry.cpp)
  return()
endif()

# The factory and the entry points live in the module itself rather than in
# plomir_module: the factory creates the processor and the controller, which in
# turn build on plomir_module.
add_library(PLOMIR MODULE
  ${CMAKE_SOURCE_DIR}/module/entry.cpp
  ${CMAKE_SOURCE_DIR}/module/plugin_factory.cpp
  ${CMAKE_SOURCE_DIR}/module/class_instances.cpp)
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

# Exactly the entry points a host looks up are exported; everything else,
# including what the runtime libraries bring along, stays inside.
if(WIN32)
  set_target_properties(PLOMIR PROPERTIES SUFFIX ".vst3")
  target_sources(PLOMIR PRIVATE ${CMAKE_SOURCE_DIR}/module/exports.def ${CMAKE_SOURCE_DIR}/module/dll_main.cpp)
else()
  target_link_options(PLOMIR PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/module/exports.map)
  set_property(TARGET PLOMIR APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/module/exports.map)
  # Sanitizer runtimes are provided by the host executable, so only the plain
  # build can insist that the module resolves every symbol itself.
  # The C++ runtime's few pieces the module uses (type descriptions, guarded
  # statics) are linked in, so the module needs only the C library and X11.
  if(NOT PLOMIR_SANITIZE)
    target_link_options(PLOMIR PRIVATE -Wl,--no-undefined -Wl,--as-needed -static-libstdc++ -static-libgcc)
  endif()
endif()

# moduleinfo.json is written at build time by a small program compiled from the
# same constants the factory reports. It always runs on the build machine: in a
# cross build it is compiled with the build machine's own compiler.
set(PLOMIR_MODULEINFO_SOURCE ${CMAKE_SOURCE_DIR}/cmake/moduleinfo_generator.cpp)
set(PLOMIR_MODULEINFO_INPUTS
  ${PLOMIR_MODULEINFO_SOURCE}
  ${CMAKE_SOURCE_DIR}/module/plugin_info.h
  ${CMAKE_SOURCE_DIR}/module/class_ids.h
  ${PLOMIR_GENERATED_DIR}/module/version.h)
if(CMAKE_CROSSCOMPILING)
  find_program(PLOMIR_BUILD_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH)
  if(NOT PLOMIR_BUILD_CXX)
    message(FATAL_ERROR "A native C++ compiler (c++ or g++) is needed to generate moduleinfo.json.")
  endif()
  set(PLOMIR_MODULEINFO_GENERATOR ${CMAKE_BINARY_DIR}/moduleinfo_generator)
  add_custom_command(
    OUTPUT ${PLOMIR_MODULEINFO_GENERATOR}
    COMMAND ${PLOMIR_BUILD_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR} -I${PLOMIR_GENERATED_DIR} -isystem ${PLOMIR_VST3_SDK}
            ${PLOMIR_MODULEINFO_SOURCE} -o ${PLOMIR_MODULEINFO_GENERATOR}
    DEPENDS ${PLOMIR_MODULEINFO_INPUTS}
    COMMENT "Building the native moduleinfo.json generator"
    VERBATIM)
  set(PLOMIR_MODULEINFO_GENERATOR_DEPENDS ${PLOMIR_MODULEINFO_GENERATOR})
else()
  add_executable(plomir_moduleinfo_generator ${PLOMIR_MODULEINFO_SOURCE})
  target_link_libraries(plomir_moduleinfo_generator PRIVATE plomir_vst3_api)
  set(PLOMIR_MODULEINFO_GENERATOR $<TARGET_FILE:plomir_moduleinfo_generator>)
  set(PLOMIR_MODULEINFO_GENERATOR_DEPENDS plomir_moduleinfo_generator)
endif()
add_custom_command(
  OUTPUT ${PLOMIR_MODULEINFO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PLOMIR_BUNDLE_DIR}/Contents/Resources
  COMMAND ${PLOMIR_MODULEINFO_GENERATOR} ${PLOMIR_MODULEINFO}
  DEPENDS ${PLOMIR_MODULEINFO_GENERATOR_DEPENDS} ${PLOMIR_MODULEINFO_INPUTS}
  COMMENT "Writing PLOMIR.vst3/Contents/Resources/moduleinfo.json"
  VERBATIM)
add_custom_target(plomir_moduleinfo DEPENDS ${PLOMIR_MODULEINFO})
add_dependencies(PLOMIR plomir_moduleinfo)
