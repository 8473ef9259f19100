# Windows tests under Wine.
#
# Every Windows test runs in a Wine prefix that this ctest run made afresh:
#
#   win64  a 64-bit prefix (WoW64: our 32-bit programs see an x64 system,
#          "PROGRAMFILES" is C:\Program Files (x86), the registry has the
#          32-bit mirror under Wow6432Node)
#   win32  a 32-bit prefix
#   winxp  a 32-bit prefix whose Wine reports Windows XP (5.1) to every
#          program; for the code paths that depend on the system version
#
# A prefix is made by a fixture test ("prefix.<name>") only when some
# selected test needs it, once per ctest run, at build/win/prefixes/<name>.
# Set VANTOREL_KEEP_PREFIXES=1 in the environment to reuse a complete prefix
# of the same kind from an earlier run (quicker when iterating on one test;
# the state that earlier tests left in it is then kept too).
#
# Why a prefix of its own for Windows XP instead of a test that switches the
# version of a shared prefix and restores it: the version is a prefix-wide
# setting, so a switched prefix would report XP to every test that runs in it
# meanwhile, and a test killed by its timeout would never restore it. A
# prefix that is XP from its making has neither problem; it costs one more
# wineboot (about 15 s, in parallel with the others) and about 600 MB.
#
# Tests in one prefix change its registry and its files, so they hold a
# resource lock on it and never overlap; tests in different prefixes may run
# in parallel (ctest -j).
#
# vantorel_add_wine_test(NAME name COMMAND target-or-exe [args...]
#                        [PREFIXES win64 win32 winxp]   default: win64 win32
#                        [ENVIRONMENT VAR=value...]
#                        [TIMEOUT seconds]              default: 300
#                        [LABELS label...])
# registers one CTest entry "<name>.<prefix>" per prefix. One entry per test
# exe (not per test case): every Wine process start costs about a second.
# Arguments may use generator expressions such as $<TARGET_FILE:VantorelSetup>.

set(VANTOREL_PREFIX_ROOT "${CMAKE_BINARY_DIR}/prefixes")
set(VANTOREL_MAKE_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../scripts/make-prefix.sh")
set(VANTOREL_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")

# name -> arch;version (empty version: Wine's own default)
set(_vantorel_prefix_win64 "win64;")
set(_vantorel_prefix_win32 "win32;")
set(_vantorel_prefix_winxp "win32;winxp")

function(_vantorel_define_prefix name)
  if(NOT DEFINED _vantorel_prefix_${name})
    message(FATAL_ERROR "vantorel_add_wine_test: unknown prefix '${name}' (known: win64 win32 winxp)")
  endif()
  get_property(defined GLOBAL PROPERTY _vantorel_prefix_${name}_defined)
  if(defined)
    return()
  endif()
  set_property(GLOBAL PROPERTY _vantorel_prefix_${name}_defined TRUE)
  list(GET _vantorel_prefix_${name} 0 arch)
  list(GET _vantorel_prefix_${name} 1 version)
  add_test(NAME prefix.${name}
           COMMAND "${VANTOREL_MAKE_PREFIX}" "${VANTOREL_PREFIX_ROOT}/${name}" ${arch} ${version})
  set_tests_properties(prefix.${name} PROPERTIES
    FIXTURES_SETUP wine_prefix_${name}
    RESOURCE_LOCK wine_prefix_${name}
    TIMEOUT 300
    LABELS wine)
endfunction()

function(vantorel_add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "COMMAND;PREFIXES;ENVIRONMENT;LABELS")
  if(NOT arg_NAME OR NOT arg_COMMAND)
    message(FATAL_ERROR "vantorel_add_wine_test: NAME and COMMAND are required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantorel_add_wine_test(${arg_NAME}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_PREFIXES)
    set(arg_PREFIXES win64 win32)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()

  # add_test puts the emulator (scripts/wine-run.sh) before a target of this
  # build by itself; a plain .exe path needs it spelled out.
  list(GET arg_COMMAND 0 program)
  set(command ${arg_COMMAND})
  if(NOT TARGET ${program})
    set(command "${VANTOREL_WINE_RUN}" ${arg_COMMAND})
  endif()

  foreach(prefix IN LISTS arg_PREFIXES)
    _vantorel_define_prefix(${prefix})
    set(test ${arg_NAME}.${prefix})
    set(environment "WINEPREFIX=${VANTOREL_PREFIX_ROOT}/${prefix}" ${arg_ENVIRONMENT})
    add_test(NAME ${test} COMMAND ${command})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "${environment}"
      FIXTURES_REQUIRED wine_prefix_${prefix}
      RESOURCE_LOCK wine_prefix_${prefix}
      TIMEOUT ${arg_TIMEOUT}
      LABELS "wine;${prefix};${arg_LABELS}")
  endforeach()
endfunction()
