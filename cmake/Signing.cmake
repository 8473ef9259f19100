# Optional Authenticode signing of the programs the installer ships:
#
#   -DVANTOREL_SIGN_CERT=cert.pem -DVANTOREL_SIGN_KEY=key.pem
#   [-DVANTOREL_SIGN_PASS_FILE=file]   the key's password, for an encrypted key
#
# vantorel_sign(<target>) signs the target's file right after it is linked,
# with osslsigncode and a SHA-256 digest, so that the uninstaller and the
# demo application are signed before they are packed and the installer,
# linked after its payload, is signed last. Without the two settings it does
# nothing.
#
# The key and its password are read by osslsigncode from their files; only
# the files' paths appear on a command line (and so in a verbose build log).
# With SOURCE_DATE_EPOCH set, the signing time is that one instead of the
# clock's, so a signed build can be reproduced too.
#
# This file is also the signing step's script: cmake -P runs it with FILE,
# CERT, KEY, PASS_FILE and TOOL.

if(CMAKE_SCRIPT_MODE_FILE)
  set(args sign -certs "${CERT}" -key "${KEY}" -h sha256)
  if(PASS_FILE)
    list(APPEND args -readpass "${PASS_FILE}")
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    list(APPEND args -time "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  file(REMOVE "${FILE}.signed")
  execute_process(COMMAND "${TOOL}" ${args} -in "${FILE}" -out "${FILE}.signed"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    # An unsigned file must not look built: the next build links and signs
    # it again.
    file(REMOVE "${FILE}" "${FILE}.signed")
    message(FATAL_ERROR "signing ${FILE} failed:\n${output}")
  endif()
  file(RENAME "${FILE}.signed" "${FILE}")
  return()
endif()

set(VANTOREL_SIGN_CERT "" CACHE FILEPATH "Certificate (PEM) to sign the shipped programs with; empty: no signing")
set(VANTOREL_SIGN_KEY "" CACHE FILEPATH "Private key (PEM) of that certificate")
set(VANTOREL_SIGN_PASS_FILE "" CACHE FILEPATH "File holding the key's password, for an encrypted key")

set(_vantorel_sign_script "${CMAKE_CURRENT_LIST_FILE}")
set(VANTOREL_SIGNING OFF)
if(VANTOREL_SIGN_CERT OR VANTOREL_SIGN_KEY)
  if(NOT VANTOREL_SIGN_CERT OR NOT VANTOREL_SIGN_KEY)
    message(FATAL_ERROR "Signing needs both VANTOREL_SIGN_CERT and VANTOREL_SIGN_KEY")
  endif()
  foreach(setting VANTOREL_SIGN_CERT VANTOREL_SIGN_KEY VANTOREL_SIGN_PASS_FILE)
    if(${setting} AND NOT EXISTS "${${setting}}")
      message(FATAL_ERROR "${setting}: ${${setting}} does not exist")
    endif()
  endforeach()
  find_program(VANTOREL_OSSLSIGNCODE osslsigncode)
  if(NOT VANTOREL_OSSLSIGNCODE)
    message(FATAL_ERROR "Signing needs osslsigncode (scripts/setup.sh installs it)")
  endif()
  set(VANTOREL_SIGNING ON)
  message(NOTICE "Signing: Uninstall.exe, the demo Vantorel.exe and VantorelSetup.exe with ${VANTOREL_SIGN_CERT}")
endif()

function(vantorel_sign target)
  if(NOT VANTOREL_SIGNING)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DCERT=${VANTOREL_SIGN_CERT}
            -DKEY=${VANTOREL_SIGN_KEY} -DPASS_FILE=${VANTOREL_SIGN_PASS_FILE}
            -DTOOL=${VANTOREL_OSSLSIGNCODE} -P ${_vantorel_sign_script}
    COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()
