# Writes the setup program's file lists from a staged installation, so the
# setup installs and removes exactly what the install() rules put there:
#
#   cmake -DSTAGE=<staged prefix> -DOUTPUT=<file.nsh> -DBUNDLE=<folder>
#         -DPRESETS=<folder> -DDOCS=<folder> -DCLAP=<folder> -P windows-setup-files.cmake
#
# For each of the four staged folders (relative to STAGE), OUTPUT defines two
# NSIS macros that take the folder's place on the target machine as ROOT:
#   PLOMIR_INSTALL_<NAME> ROOT   SetOutPath and File for every staged file
#   PLOMIR_REMOVE_<NAME> ROOT    Delete for exactly those files, then RMDir
#                                (never /r) for each folder, deepest first, and
#                                ROOT, so a folder that holds anything else stays.
foreach(var STAGE OUTPUT BUNDLE PRESETS DOCS CLAP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "windows-setup-files.cmake: -D${var}=... is missing")
  endif()
endforeach()

# In an NSIS string "$" starts a variable and "\" separates Windows folders.
function(nsis_path out path)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE "/" "\\" path "${path}")
  if(path MATCHES "[\"`\n]")
    message(FATAL_ERROR "windows-setup-files.cmake: cannot quote the path ${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(text "; Written by cmake/windows-setup-files.cmake from ${STAGE}; do not edit.\n")
foreach(name BUNDLE PRESETS DOCS CLAP)
  set(source "${STAGE}/${${name}}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*")
  if(NOT files)
    message(FATAL_ERROR "windows-setup-files.cmake: nothing staged in ${source}")
  endif()
  list(SORT files)

  set(install "!macro PLOMIR_INSTALL_${name} ROOT\n")
  set(remove "!macro PLOMIR_REMOVE_${name} ROOT\n")
  set(dirs "")
  set(current "-")
  foreach(file IN LISTS files)
    get_filename_component(dir "${file}" DIRECTORY)
    nsis_path(target "${file}")
    if(NOT dir STREQUAL current)
      set(current "${dir}")
      nsis_path(target_dir "${dir}")
      if(dir STREQUAL "")
        string(APPEND install "  SetOutPath \"\${ROOT}\"\n")
      else()
        string(APPEND install "  SetOutPath \"\${ROOT}\\${target_dir}\"\n")
      endif()
      # Every folder between ROOT and this one, for the removal.
      while(NOT dir STREQUAL "")
        list(APPEND dirs "${dir}")
        get_filename_component(dir "${dir}" DIRECTORY)
      endwhile()
    endif()
    nsis_path(staged "${source}/${file}")
    string(REPLACE "\\" "/" staged "${staged}")
    string(APPEND install "  File \"${staged}\"\n")
    string(APPEND remove "  Delete \"\${ROOT}\\${target}\"\n")
  endforeach()

  # A folder's path begins with its parent's, so in descending order every
  # folder comes before its parent.
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs ORDER DESCENDING)
  foreach(dir IN LISTS dirs)
    nsis_path(target_dir "${dir}")
    string(APPEND remove "  RMDir \"\${ROOT}\\${target_dir}\"\n")
  endforeach()
  string(APPEND remove "  RMDir \"\${ROOT}\"\n")
  string(APPEND install "!macroend\n")
  string(APPEND remove "!macroend\n")
  string(APPEND text "\n${install}\n${remove}")
endforeach()

file(WRITE "${OUTPUT}" "${text}")
