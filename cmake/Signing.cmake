# Optional Authenticode signing of the programs the installer ships:
#
#   -DVANTOREL_SIGN_CERT=cert.pem -DVANTOREL_SIGN_KEY=key.pem
#   [-DVANTOREL_SIGN_PASS_FILE=file]   the key's password, for an encrypted key
#   [-DVANTOREL_SIGN_TIMESTAMP=url]    an RFC 3161 time-stamping server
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
# clock's, so a signed build can be reproduced too. A time stamp, which
# keeps the signature valid after the certificate has expired, is the
# server's word on the time and carries a serial number of its own: a
# time-stamped build differs from every other in its signature.
#
# This file is also the signing step's script: cmake -P runs it with FILE,
# CERT, KEY, PASS_FILE, TIMESTAMP and TOOL.

if(CMAKE_SCRIPT_MODE_FILE)
  set(args sign -certs "${CERT}" -key "${KEY}" -h sha256)
  if(PASS_FILE)
    list(APPEND args -readpass "${PASS_FILE}")
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    list(APPEND args -time "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  if(TIMESTAMP)
    list(APPEND args -ts "${TIMESTAMP}")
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
set(VANTOREL_SIGN_TIMESTAMP "" CACHE STRING "URL of an RFC 3161 time-stamping server for the signatures; empty: no time stamp")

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
  if(VANTOREL_SIGN_TIMESTAMP)
    set(_vantorel_stamped ", time-stamped by ${VANTOREL_SIGN_TIMESTAMP}")
  else()
    set(_vantorel_stamped ", without a time stamp")
  endif()
  message(NOTICE "Signing: Uninstall.exe, the demo Vantorel.exe and VantorelSetup.exe with "
                 "${VANTOREL_SIGN_CERT}${_vantorel_stamped}")
elseif(VANTOREL_SIGN_TIMESTAMP)
  message(FATAL_ERROR "VANTOREL_SIGN_TIMESTAMP: a time stamp is for a signature; set VANTOREL_SIGN_CERT and "
                      "VANTOREL_SIGN_KEY too")
endif()

function(vantorel_sign target)
  if(NOT VANTOREL_SIGNING)
    return()
  endif()
  # A comment takes no generator expressions (before CMake 3.26), so the
  # file's name is put together here.
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DCERT=${VANTOREL_SIGN_CERT}
            -DKEY=${VANTOREL_SIGN_KEY} -DPASS_FILE=${VANTOREL_SIGN_PASS_FILE}
            -DTIMESTAMP=${VANTOREL_SIGN_TIMESTAMP} -DTOOL=${VANTOREL_OSSLSIGNCODE} -P ${_vantorel_sign_script}
    COMMENT "Signing ${name}${CMAKE_EXECUTABLE_SUFFIX}"
    VERBATIM)
endfunction()
