# Test variants of the installer: the same program as the target
# VantorelSetup (shell/main.cpp and resources/installer.rc), carrying a
# payload packed from the folders given. Scenarios need payloads that the
# shipped one cannot give (a large one, one without the application), and
# every variant is linked to vantorel_core_test_hold:
# a scenario can hold its run at a chosen file (payload/test_hold.h,
# driver.h's TestHold) and act while the run is in its middle.
#
#   vantorel_add_installer_variant(<target>
#       APP_DIR <folder>          the program files (resource 109)
#       WORK_DIR <folder>         the work data (resource 110)
#       [DEPENDS <target>...])    targets that fill those folders first
#
# makes <target>.exe beside the other programs of this folder.
#
#   vantorel_generate_files(<target> FOLDER <folder> NAME_PREFIX <prefix>
#       COUNT <n> SIZE <bytes>)
#
# makes <folder>/<prefix>NN.bin, NN = 01 ... n, each of exactly <bytes>
# deterministic bytes, at build time, in a folder that holds nothing else;
# <target> is the target that does it.
# The bytes differ from file to file and repeat with a period that is no
# multiple of 128 (nor so of the extraction's 64 KB pieces), so a file
# written from the wrong offset, cut short or swapped with another never
# compares equal.
#
# This file is also the generator's script: cmake -P runs it with OUT,
# PREFIX, COUNT and SIZE.

if(CMAKE_SCRIPT_MODE_FILE)
  # 64 KiB of hexadecimal digits, the hashes of a counter: no short period
  # inside.
  set(block "")
  foreach(i RANGE 1 1024)
    string(SHA256 digest "vantorel-e2e-${i}")
    string(APPEND block "${digest}")
  endforeach()
  # The folder is the generator's alone: emptied first, so that files of an
  # earlier, larger COUNT do not stay in the payload.
  file(REMOVE_RECURSE "${OUT}")
  file(MAKE_DIRECTORY "${OUT}")
  foreach(n RANGE 1 ${COUNT})
    # The file's number leads each period, whose length (65536 + 12 + n)
    # is not a multiple of 128 for any n below 116.
    string(LENGTH "${n}" digits)
    math(EXPR padding "12 - ${digits} + ${n}")
    string(REPEAT "-" ${padding} pad)
    set(unit "${n}${pad}${block}")
    string(LENGTH "${unit}" unit_length)
    math(EXPR repeats "${SIZE} / ${unit_length} + 1")
    string(REPEAT "${unit}" ${repeats} content)
    string(SUBSTRING "${content}" 0 ${SIZE} content)
    if(n LESS 10)
      set(name "${PREFIX}0${n}.bin")
    else()
      set(name "${PREFIX}${n}.bin")
    endif()
    file(WRITE "${OUT}/${name}" "${content}")
  endforeach()
  return()
endif()

set(_vantorel_variants_script "${CMAKE_CURRENT_LIST_FILE}")

function(vantorel_generate_files target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;NAME_PREFIX;COUNT;SIZE" "")
  if(NOT arg_FOLDER OR NOT arg_NAME_PREFIX OR NOT arg_COUNT OR NOT arg_SIZE)
    message(FATAL_ERROR "vantorel_generate_files(${target}): FOLDER, NAME_PREFIX, COUNT and SIZE are required")
  endif()
  set(outputs)
  foreach(n RANGE 1 ${arg_COUNT})
    if(n LESS 10)
      list(APPEND outputs "${arg_FOLDER}/${arg_NAME_PREFIX}0${n}.bin")
    else()
      list(APPEND outputs "${arg_FOLDER}/${arg_NAME_PREFIX}${n}.bin")
    endif()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -DOUT=${arg_FOLDER} -DPREFIX=${arg_NAME_PREFIX} -DCOUNT=${arg_COUNT}
            -DSIZE=${arg_SIZE} -P ${_vantorel_variants_script}
    DEPENDS ${_vantorel_variants_script}
    COMMENT "Generating ${arg_COUNT} files of ${arg_SIZE} bytes for ${target}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()

function(vantorel_add_installer_variant target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "APP_DIR;WORK_DIR" "DEPENDS")
  if(NOT arg_APP_DIR OR NOT arg_WORK_DIR)
    message(FATAL_ERROR "vantorel_add_installer_variant(${target}): APP_DIR and WORK_DIR are required")
  endif()
  set(payload_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_payload)
  set(payload_109 ${payload_dir}/payload109.bin)
  set(payload_110 ${payload_dir}/payload110.bin)
  set(payload_sums ${payload_dir}/payloadsums.bin)

  # Packed on every build, as the shipped payload is (resources/payload.cmake
  # says why); vpack rewrites a container only when its bytes change, so an
  # unchanged payload relinks nothing.
  add_custom_target(${target}_payload
    COMMAND ${CMAKE_COMMAND} -E make_directory ${payload_dir}
    COMMAND ${VPACK} pack --app ${arg_APP_DIR} --work ${arg_WORK_DIR}
            --out-app ${payload_109} --out-work ${payload_110} --out-sums ${payload_sums}
    BYPRODUCTS ${payload_109} ${payload_110} ${payload_sums}
    COMMENT "Packing the payload of ${target}"
    VERBATIM)
  if(arg_DEPENDS)
    add_dependencies(${target}_payload ${arg_DEPENDS})
  endif()

  # The resource script is compiled from a copy of its own: OBJECT_DEPENDS
  # is a property of a source file within one folder of the build, and each
  # variant's resources must be rebuilt when its own payload changes. The
  # payload folder comes first on the include path, so that the script's
  # "payload109.bin" and "payload110.bin" are this variant's; the manifest
  # and the icon come from resources/.
  set(rc_copy ${payload_dir}/installer.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/installer.rc ${rc_copy} COPYONLY)
  set_source_files_properties(${rc_copy} PROPERTIES
    OBJECT_DEPENDS "${payload_109};${payload_110};${payload_sums};${VANTOREL_INSTALLER_RC_INPUTS}")

  add_executable(${target} WIN32 ${CMAKE_SOURCE_DIR}/shell/main.cpp ${rc_copy})
  add_dependencies(${target} ${target}_payload)
  target_link_libraries(${target} PRIVATE vantorel_core_test_hold)
  target_link_options(${target} PRIVATE ${vantorel_installer_link_options})
  target_include_directories(${target} BEFORE PRIVATE ${payload_dir} ${CMAKE_SOURCE_DIR}/resources)
endfunction()
