# Where an installation puts each file, and the package CPack makes of it
# (scripts/package.sh drives both builds):
#
#   Linux, a .deb under /usr                  Windows, a .zip
#   lib/vst3/PLOMIR.vst3/                     PLOMIR.vst3/
#   lib/clap/PLOMIR.clap                      CLAP/PLOMIR.clap
#   share/vst3/presets/<vendor>/<name>/       VST3 Presets/<vendor>/<name>/
#   bin/plomir                                INSTALL.txt
#   share/man/man1/plomir.1.gz
#   share/doc/plomir/                         (README, guide, changelog, copyright)
#
# and the Windows setup program (target plomir_windows_setup, NSIS), which puts
# the zip's two folders where hosts look and the README and guide, with its
# uninstaller, into a folder of the user's choice (cmake/windows-setup.nsi).
#
# The preset files are written by the host tool (plomir preset export) into
# PLOMIR_PRESET_DIR before packaging; a cross build takes them from the native one.
if(NOT TARGET PLOMIR)
  return()
endif()

# Hosts look for presets under the vendor and plug-in name that the factory
# reports; the package stage checks these two against plomir info.
set(PLOMIR_PRESET_VENDOR "PLOMIR Audio")
set(PLOMIR_PRESET_PLUGIN "PLOMIR")
set(PLOMIR_PRESET_DIR ${CMAKE_BINARY_DIR}/presets CACHE PATH "Folder of the factory preset files to install")

set(PLOMIR_READ_ONLY OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(PLOMIR_EXECUTABLE ${PLOMIR_READ_ONLY} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)

if(WIN32)
  set(PLOMIR_INSTALL_BUNDLE PLOMIR.vst3)
  set(PLOMIR_INSTALL_PRESET_ROOT "VST3 Presets")
  set(PLOMIR_INSTALL_PRESETS "${PLOMIR_INSTALL_PRESET_ROOT}/${PLOMIR_PRESET_VENDOR}/${PLOMIR_PRESET_PLUGIN}")
  install(TARGETS PLOMIR
    RUNTIME DESTINATION ${PLOMIR_INSTALL_BUNDLE}/Contents/x86_64-win
    LIBRARY DESTINATION ${PLOMIR_INSTALL_BUNDLE}/Contents/x86_64-win)
  # The CLAP module goes on its own into the folder CLAP hosts search.
  set(PLOMIR_INSTALL_CLAP CLAP)
  if(TARGET PLOMIR_clap)
    install(TARGETS PLOMIR_clap RUNTIME DESTINATION ${PLOMIR_INSTALL_CLAP} LIBRARY DESTINATION ${PLOMIR_INSTALL_CLAP})
  endif()
  # Notepad still expects CR LF.
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows-install.txt.in ${CMAKE_BINARY_DIR}/INSTALL.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/INSTALL.txt DESTINATION .)

  # The setup program also carries the guide, its pictures and the README; the
  # zip leaves them out (a full installation skips this component).
  set(PLOMIR_INSTALL_SETUP_DOCS Documentation)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md
    DESTINATION ${PLOMIR_INSTALL_SETUP_DOCS} COMPONENT setup_docs EXCLUDE_FROM_ALL)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/guide DESTINATION ${PLOMIR_INSTALL_SETUP_DOCS}
    COMPONENT setup_docs EXCLUDE_FROM_ALL FILES_MATCHING PATTERN "*.png")

  # The setup program installs and removes exactly what the install() rules
  # stage, so its file lists are written from a staged installation.
  find_program(PLOMIR_MAKENSIS makensis)
  if(PLOMIR_MAKENSIS)
    set(PLOMIR_SETUP_DIR ${CMAKE_BINARY_DIR}/setup)
    set(PLOMIR_SETUP_STAGE ${PLOMIR_SETUP_DIR}/stage)
    set(PLOMIR_SETUP_EXE ${CMAKE_BINARY_DIR}/PLOMIR-${PROJECT_VERSION}-windows-x64-setup.exe)
    add_custom_target(plomir_windows_setup
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${PLOMIR_SETUP_STAGE}
      COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${PLOMIR_SETUP_STAGE} --strip
      COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${PLOMIR_SETUP_STAGE} --component setup_docs
      COMMAND ${CMAKE_COMMAND} -DSTAGE=${PLOMIR_SETUP_STAGE} -DOUTPUT=${PLOMIR_SETUP_DIR}/files.nsh
        -DBUNDLE=${PLOMIR_INSTALL_BUNDLE} -DPRESETS=${PLOMIR_INSTALL_PRESET_ROOT} -DDOCS=${PLOMIR_INSTALL_SETUP_DOCS}
        -DCLAP=${PLOMIR_INSTALL_CLAP}
        -P ${CMAKE_SOURCE_DIR}/cmake/windows-setup-files.cmake
      COMMAND ${PLOMIR_MAKENSIS} -V2 -INPUTCHARSET UTF8
        -DVERSION=${PROJECT_VERSION} -DVENDOR=${PLOMIR_PRESET_VENDOR} -DPLUGIN=${PLOMIR_PRESET_PLUGIN}
        -DBUNDLE=${PLOMIR_INSTALL_BUNDLE} -DPRESET_ROOT=${PLOMIR_INSTALL_PRESET_ROOT}
        -DFILES=${PLOMIR_SETUP_DIR}/files.nsh -DOUTFILE=${PLOMIR_SETUP_EXE}
        ${CMAKE_SOURCE_DIR}/cmake/windows-setup.nsi
      BYPRODUCTS ${PLOMIR_SETUP_EXE}
      COMMENT "Writing ${PLOMIR_SETUP_EXE}"
      VERBATIM)
    add_dependencies(plomir_windows_setup PLOMIR PLOMIR_clap)
  endif()
else()
  set(PLOMIR_INSTALL_BUNDLE lib/vst3/PLOMIR.vst3)
  set(PLOMIR_INSTALL_PRESETS "share/vst3/presets/${PLOMIR_PRESET_VENDOR}/${PLOMIR_PRESET_PLUGIN}")
  set(PLOMIR_INSTALL_DOC share/doc/plomir)
  # A loadable module, not a program: read-only like any shared library.
  install(TARGETS PLOMIR
    LIBRARY DESTINATION ${PLOMIR_INSTALL_BUNDLE}/Contents/x86_64-linux PERMISSIONS ${PLOMIR_READ_ONLY})
  if(TARGET PLOMIR_clap)
    install(TARGETS PLOMIR_clap LIBRARY DESTINATION lib/clap PERMISSIONS ${PLOMIR_READ_ONLY})
  endif()
  if(TARGET plomir)
    install(TARGETS plomir RUNTIME DESTINATION bin PERMISSIONS ${PLOMIR_EXECUTABLE})
  endif()
  # The LV2 bundle for all users, where LV2 hosts look after ~/.lv2.
  if(TARGET plomir_lv2_module)
    install(TARGETS plomir_lv2_module plomir_lv2_ui_module
      LIBRARY DESTINATION lib/lv2/PLOMIR.lv2 PERMISSIONS ${PLOMIR_READ_ONLY})
    install(FILES ${PLOMIR_LV2_BUNDLE_DIR}/manifest.ttl ${PLOMIR_LV2_BUNDLE_DIR}/plomir.ttl
      ${PLOMIR_LV2_BUNDLE_DIR}/presets.ttl DESTINATION lib/lv2/PLOMIR.lv2)
  endif()

  # The manual page's header shows the version of this build.
  set(PLOMIR_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/package-docs)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/plomir.1)
  file(READ ${CMAKE_SOURCE_DIR}/docs/plomir.1 PLOMIR_MAN_PAGE)
  string(REGEX REPLACE "^(\\.TH PLOMIR 1 [^ ]+) \"PLOMIR\"" "\\1 \"PLOMIR ${PROJECT_VERSION}\""
    PLOMIR_MAN_PAGE "${PLOMIR_MAN_PAGE}")
  file(WRITE ${PLOMIR_PACKAGE_DOCS}/plomir.1 "${PLOMIR_MAN_PAGE}")

  # Debian wants manual pages and changelogs compressed, without a time stamp.
  set(PLOMIR_GZIPPED)
  foreach(source ${PLOMIR_PACKAGE_DOCS}/plomir.1 ${CMAKE_SOURCE_DIR}/docs/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(
      OUTPUT ${PLOMIR_PACKAGE_DOCS}/${name}.gz
      COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${source} ${PLOMIR_PACKAGE_DOCS}/${name}.gz
      DEPENDS ${source}
      VERBATIM)
    list(APPEND PLOMIR_GZIPPED ${PLOMIR_PACKAGE_DOCS}/${name}.gz)
  endforeach()
  add_custom_target(plomir_package_docs ALL DEPENDS ${PLOMIR_GZIPPED})

  install(FILES ${PLOMIR_PACKAGE_DOCS}/plomir.1.gz DESTINATION share/man/man1)
  install(FILES ${PLOMIR_PACKAGE_DOCS}/changelog.gz ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md
    DESTINATION ${PLOMIR_INSTALL_DOC})
  install(FILES ${CMAKE_SOURCE_DIR}/COPYRIGHT DESTINATION ${PLOMIR_INSTALL_DOC} RENAME copyright)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/guide DESTINATION ${PLOMIR_INSTALL_DOC}
    FILES_MATCHING PATTERN "*.png")
endif()

install(FILES ${PLOMIR_MODULEINFO} DESTINATION ${PLOMIR_INSTALL_BUNDLE}/Contents/Resources)
install(DIRECTORY ${PLOMIR_PRESET_DIR}/ DESTINATION "${PLOMIR_INSTALL_PRESETS}"
  FILES_MATCHING PATTERN "*.vstpreset")

set(CPACK_PACKAGE_NAME plomir)
set(CPACK_PACKAGE_VENDOR "${PLOMIR_PRESET_VENDOR}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "deformable audio / material processor for VST 3, LV2 and CLAP hosts")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME PLOMIR-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(PLOMIR_PACKAGE_MAINTAINER "PLOMIR Audio <packages@plomir.invalid>" CACHE STRING
    "Maintainer field of the Debian package")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLOMIR_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "PLOMIR treats the signal as a piece of material that can be bent and broken:
a damped spring bends it, stress cracks eight damage cells that heal again,
and a resonant body of feedback delay lines rings with the result. Twenty
parameters, eight material presets and two meters, with its own editor.
.
This package holds the VST 3 bundle (/usr/lib/vst3) with its eight factory
presets, the LV2 bundle (/usr/lib/lv2) with the materials as LV2 presets and
the CLAP module (/usr/lib/clap), all for all users, and the plomir host tool,
which describes the VST 3 bundle, renders sound files through it and draws
its editor to a PNG.")
endif()
include(CPack)
