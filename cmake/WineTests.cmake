# Windows tests under Wine.
#
# Every Windows test runs in a Wine prefix that this ctest run made afresh.
# A prefix is of one kind:
#
#   win64  a 64-bit prefix (WoW64: our 32-bit programs see an x64 system,
#          "PROGRAMFILES" is C:\Program Files (x86), the registry has the
#          32-bit mirror under Wow6432Node)
#   win32  a 32-bit prefix
#   winxp  a 32-bit prefix whose Wine reports Windows XP (5.1) to every
#          program; for the code paths that depend on the system version
#
# and has Wine's window theme switched off, except where its name says
# "themed", and the ANSI code page 1251 (a Russian Windows), except where
# its name says "cp1252". The prefixes:
#
#   win64 win32 winxp   one of each kind, theme off: where tests run by default
#   win64themed         win64, win32 and winxp with the theme on, as a user's
#   win32themed         Wine draws them. What depends on the theme runs
#   winxpthemed         there: the DLLs a themed program loads differ, and
#                       the themed progress bar is what made a run slow under
#                       Wine (every update waited for its repaint), so at
#                       least one whole run through the progress page belongs
#                       in win64themed, e.g.
#                         vantorel_add_wine_test(NAME e2e.progress_themed
#                           COMMAND e2e_driver ... progress.some_scenario
#                           PREFIXES win64themed)
#   win64b win32b       a second prefix of the kind, theme off: long chains
#                       of tests are shared out between the two so that they
#                       run side by side instead of one after another
#   win64cp1252         win64 and winxp whose ANSI code page is 1252, as on
#   winxpcp1252         an English, German or French Windows (theme off):
#                       the Russian texts and the Cyrillic names must come
#                       out exact there too, so what hands them to the
#                       system is tested there as well
#
# The code page is Wine's for every program of the prefix: each Wine process
# takes it from its Unix locale (ru_RU.UTF-8 gives 1251, C.UTF-8 gives 1252),
# so the locale is kept in the prefix (its file .vantorel-locale, written by
# scripts/make-prefix.sh) and every script that runs a program there,
# scripts/wine-run.sh, scripts/wine-session.sh and its daemons among them,
# takes it from there (scripts/prefix-locale.sh). A program that a Windows
# program starts inherits it.
#
# Each test gets VANTOREL_PREFIX_KIND (win64, win32 or winxp),
# VANTOREL_PREFIX_THEME (on or off), VANTOREL_PREFIX_CODEPAGE (1251 or
# 1252) and VANTOREL_PREFIX_LOCALE (the Unix locale that gives it) in its
# environment.
#
# A prefix is made by a fixture test ("prefix.<name>") only when some
# selected test needs it, once per ctest run, at build/win/prefixes/<name>.
# The same fixture then starts the prefix's Wine session: one persistent
# wineserver with Wine's daemons, which every test program of the run joins
# (scripts/wine-session.sh says why), and "prefix.<name>.end" ends it after
# the last test of the prefix, which writes the registry to the prefix's
# files. A test that reads those files from the Linux side, or that needs a
# new session, runs "scripts/wine-session.sh restart" first. So one ctest
# run at a time in a build folder: a second one would end or restart the
# sessions that the first one's tests are using.
# Set VANTOREL_KEEP_PREFIXES=1 in the environment to reuse a complete prefix
# of the same kind from an earlier run (quicker when iterating on one test;
# the state that earlier tests left in it is then kept too).
#
# Why a prefix of its own for Windows XP instead of a test that switches the
# version of a shared prefix and restores it: the version is a prefix-wide
# setting, so a switched prefix would report XP to every test that runs in it
# meanwhile, and a test killed by its timeout would never restore it. A
# prefix that is XP from its making has neither problem; it costs one more
# wineboot (about 15 s, in parallel with the others) and about 600 MB. The
# theme is kept per prefix for the same reason.
#
# Tests in one prefix change its registry and its files, so they hold a
# resource lock on it and never overlap; tests in different prefixes may run
# in parallel (ctest -j).
#
# vantorel_add_wine_test(NAME name COMMAND target-or-exe [args...]
#                        [PREFIXES win64 win32 ...]     default: win64 win32
#                        [ENVIRONMENT VAR=value...]
#                        [TIMEOUT seconds]              default: 300
#                        [LABELS label...]
#                        [HOST])
# registers one CTest entry "<name>.<prefix>" per prefix. One entry per test
# exe (not per test case): every Wine process start costs time.
# Arguments may use generator expressions such as $<TARGET_FILE:VantorelSetup>.
# An entry whose program ends with exit code 77 (some case could not run
# where it stands, none failed; tests/support/test_outcome.h) shows as
# skipped, never as passed.
# HOST: COMMAND is a program of the Linux side (a script that itself runs
# Windows programs through scripts/wine-run.sh), started as it is.

set(VANTOREL_PREFIX_ROOT "${CMAKE_BINARY_DIR}/prefixes")
set(VANTOREL_MAKE_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../scripts/make-prefix.sh")
set(VANTOREL_WINE_SESSION "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-session.sh")
set(VANTOREL_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")

# kind -> arch;version (empty version: Wine's own default)
set(_vantorel_kind_win64 "win64;")
set(_vantorel_kind_win32 "win32;")
set(_vantorel_kind_winxp "win32;winxp")
# ANSI code page -> the Unix locale that gives it (scripts/setup.sh makes
# ru_RU.UTF-8; C.UTF-8 is always there)
set(_vantorel_locale_1251 "ru_RU.UTF-8")
set(_vantorel_locale_1252 "C.UTF-8")
# prefix -> kind;theme;code page
set(_vantorel_prefix_win64 "win64;off;1251")
set(_vantorel_prefix_win32 "win32;off;1251")
set(_vantorel_prefix_winxp "winxp;off;1251")
set(_vantorel_prefix_win64themed "win64;on;1251")
set(_vantorel_prefix_win32themed "win32;on;1251")
set(_vantorel_prefix_winxpthemed "winxp;on;1251")
set(_vantorel_prefix_win64b "win64;off;1251")
set(_vantorel_prefix_win32b "win32;off;1251")
set(_vantorel_prefix_win64cp1252 "win64;off;1252")
set(_vantorel_prefix_winxpcp1252 "winxp;off;1252")
set(VANTOREL_PREFIXES win64 win32 winxp win64themed win32themed winxpthemed win64b win32b
                      win64cp1252 winxpcp1252)

function(_vantorel_define_prefix name)
  if(NOT DEFINED _vantorel_prefix_${name})
    message(FATAL_ERROR "vantorel_add_wine_test: unknown prefix '${name}' (known: ${VANTOREL_PREFIXES})")
  endif()
  get_property(defined GLOBAL PROPERTY _vantorel_prefix_${name}_defined)
  if(defined)
    return()
  endif()
  set_property(GLOBAL PROPERTY _vantorel_prefix_${name}_defined TRUE)
  list(GET _vantorel_prefix_${name} 0 kind)
  list(GET _vantorel_prefix_${name} 1 theme)
  list(GET _vantorel_prefix_${name} 2 codepage)
  list(GET _vantorel_kind_${kind} 0 arch)
  list(GET _vantorel_kind_${kind} 1 version)
  set(options --session --locale ${_vantorel_locale_${codepage}})
  if(theme STREQUAL "on")
    list(APPEND options --themed)
  endif()
  set(dir "${VANTOREL_PREFIX_ROOT}/${name}")
  add_test(NAME prefix.${name}
           COMMAND "${VANTOREL_MAKE_PREFIX}" ${options} "${dir}" ${arch} ${version})
  set_tests_properties(prefix.${name} PROPERTIES
    FIXTURES_SETUP wine_prefix_${name}
    RESOURCE_LOCK wine_prefix_${name}
    TIMEOUT 300
    LABELS wine)
  add_test(NAME prefix.${name}.end COMMAND "${VANTOREL_WINE_SESSION}" stop "${dir}")
  set_tests_properties(prefix.${name}.end PROPERTIES
    FIXTURES_CLEANUP wine_prefix_${name}
    RESOURCE_LOCK wine_prefix_${name}
    TIMEOUT 60
    LABELS wine)
endfunction()

function(vantorel_add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "HOST" "NAME;TIMEOUT" "COMMAND;PREFIXES;ENVIRONMENT;LABELS")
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
  if(NOT TARGET ${program} AND NOT arg_HOST)
    set(command "${VANTOREL_WINE_RUN}" ${arg_COMMAND})
  endif()

  foreach(prefix IN LISTS arg_PREFIXES)
    _vantorel_define_prefix(${prefix})
    set(test ${arg_NAME}.${prefix})
    list(GET _vantorel_prefix_${prefix} 0 kind)
    list(GET _vantorel_prefix_${prefix} 1 theme)
    list(GET _vantorel_prefix_${prefix} 2 codepage)
    set(environment "WINEPREFIX=${VANTOREL_PREFIX_ROOT}/${prefix}" "VANTOREL_PREFIX_KIND=${kind}"
                    "VANTOREL_PREFIX_THEME=${theme}" "VANTOREL_PREFIX_CODEPAGE=${codepage}"
                    "VANTOREL_PREFIX_LOCALE=${_vantorel_locale_${codepage}}" ${arg_ENVIRONMENT})
    set(labels wine ${kind} ${prefix} cp${codepage} ${arg_LABELS})
    list(REMOVE_DUPLICATES labels)
    add_test(NAME ${test} COMMAND ${command})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "${environment}"
      FIXTURES_REQUIRED wine_prefix_${prefix}
      RESOURCE_LOCK wine_prefix_${prefix}
      TIMEOUT ${arg_TIMEOUT}
      SKIP_RETURN_CODE 77
      LABELS "${labels}")
  endforeach()
endfunction()
