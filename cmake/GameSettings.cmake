# GameSettings: the game's build settings as CMake cache variables, written into
# ${BELLORY_GENERATED_DIR}/GameSettings.h for the game, the SDK stand-ins and the
# desktop host. Set any of them with -D<NAME>=<value>. A variable already in the
# cache keeps its value (a second set(... CACHE ...) elsewhere changes nothing).

# --- Application -----------------------------------------------------------------------------
set(BELLORY_APP_ID "io.github.bellorygame.Bellory" CACHE STRING
    "Application id: names the data folder, the host activity and the screenshot files")
string(REPLACE "." "/" _bellory_app_path "${BELLORY_APP_ID}")
set(BELLORY_HOST_ACTIVITY_CLASS "${_bellory_app_path}/BelloryActivity" CACHE STRING
    "Class path (with slashes) of the host activity")
set(BELLORY_LOBI_REC_CLASS "com/kayac/lobi/sdk/rec/RecEngineBridge" CACHE STRING
    "Class path of the recording SDK's engine-integration class")

# --- Link settings ---------------------------------------------------------------------------
# Empty unless a packager sets them (docs/desktop.md, "Installing"): a build has no
# page of its own to point at, and a button whose link is empty tells the player so
# (the desktop host's notice) rather than opening a placeholder page.
set(BELLORY_URL_MAKER_PAGE "" CACHE STRING
    "The maker's web page, carried by every share message")
set(BELLORY_URL_STORE_PAGE "" CACHE STRING "This game's store page (review request)")
set(BELLORY_URL_LOND_STORE_PAGE "" CACHE STRING "Store page of Lond (promotion buttons)")
set(BELLORY_URL_VIO_STORE_PAGE "" CACHE STRING "Store page of Vio (promotion buttons)")
set(BELLORY_URL_DEVELOPER_PAGE "" CACHE STRING "The maker's developer page (btnApp buttons)")
set(BELLORY_URL_STICKER_SHOP "" CACHE STRING "The sticker shop (result screen stamp)")
set(BELLORY_URL_BLOG "" CACHE STRING "The maker's blog (settings dialog link)")

# --- Advertising -----------------------------------------------------------------------------
set(BELLORY_NEND_BANNER_API_KEY "7e9c2a5d3f8b1e6a4c0d9f2b7a5e3c8d1f6b4a0e" CACHE STRING
    "Bottom banner: API key")
set(BELLORY_NEND_BANNER_SPOT_ID "418293" CACHE STRING "Bottom banner: spot id")
set(BELLORY_NEND_RESULT_IS_API_KEY "d4a7f0c3e6b9d2a5f8c1e4b7a0d3f6c9e2b5a8d1" CACHE STRING
    "Result interstitial: API key")
set(BELLORY_NEND_RESULT_IS_SPOT_ID "509186" CACHE STRING "Result interstitial: spot id")
set(BELLORY_NEND_TITLE_IS_API_KEY "" CACHE STRING "Title interstitial: API key (empty: none)")
set(BELLORY_NEND_TITLE_IS_SPOT_ID "" CACHE STRING "Title interstitial: spot id (empty: none)")

# --- Checks ----------------------------------------------------------------------------------
# The app id names a folder and the screenshot files: dotted identifiers only, so
# it can never climb out of the data folder or hide a path in a file name.
if(NOT BELLORY_APP_ID MATCHES "^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+$")
  message(FATAL_ERROR "BELLORY_APP_ID must be a dotted name like com.example.game, "
                      "got '${BELLORY_APP_ID}'")
endif()
# A link the host would refuse to open is a configuration error, found now rather
# than by a player pressing the button. An empty one is a link this build leaves
# out: its button tells the player so (the desktop host shows a notice).
foreach(_link MAKER_PAGE STORE_PAGE LOND_STORE_PAGE VIO_STORE_PAGE DEVELOPER_PAGE
              STICKER_SHOP BLOG)
  if(NOT BELLORY_URL_${_link} STREQUAL ""
     AND NOT BELLORY_URL_${_link} MATCHES "^https?://[^ \t\r\n\"\\\\]+$")
    message(FATAL_ERROR "BELLORY_URL_${_link} must be empty or an http:// or https:// address "
                        "without blanks or quotes, got '${BELLORY_URL_${_link}}'")
  endif()
endforeach()
foreach(_class HOST_ACTIVITY_CLASS LOBI_REC_CLASS)
  if(NOT BELLORY_${_class} MATCHES "^[A-Za-z_$][A-Za-z0-9_$]*(/[A-Za-z_$][A-Za-z0-9_$]*)*$")
    message(FATAL_ERROR "BELLORY_${_class} must be a class path like com/example/Name, "
                        "got '${BELLORY_${_class}}'")
  endif()
endforeach()
# Ad settings keep their form, or stay empty (an unconfigured spot); another form
# is most likely a paste error, but the advertiser decides, so only warn.
foreach(_ad BANNER RESULT_IS TITLE_IS)
  set(_key "${BELLORY_NEND_${_ad}_API_KEY}")
  set(_spot "${BELLORY_NEND_${_ad}_SPOT_ID}")
  if(NOT _key STREQUAL "" AND NOT _key MATCHES "^[0-9a-f]+$")
    message(WARNING "BELLORY_NEND_${_ad}_API_KEY is not lowercase hexadecimal: '${_key}'")
  endif()
  if(NOT _spot STREQUAL "" AND NOT _spot MATCHES "^[0-9]+$")
    message(WARNING "BELLORY_NEND_${_ad}_SPOT_ID is not decimal digits: '${_spot}'")
  endif()
endforeach()

# --- The header ------------------------------------------------------------------------------
# Each value as the body of a C string literal, so no setting can break the header.
function(bellory_c_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

string(REPLACE "." "_" BELLORY_APP_ID_UNDERSCORED "${BELLORY_APP_ID}")
foreach(_name APP_ID APP_ID_UNDERSCORED HOST_ACTIVITY_CLASS LOBI_REC_CLASS
              URL_MAKER_PAGE URL_STORE_PAGE URL_LOND_STORE_PAGE URL_VIO_STORE_PAGE
              URL_DEVELOPER_PAGE URL_STICKER_SHOP URL_BLOG
              NEND_BANNER_API_KEY NEND_BANNER_SPOT_ID NEND_RESULT_IS_API_KEY
              NEND_RESULT_IS_SPOT_ID NEND_TITLE_IS_API_KEY NEND_TITLE_IS_SPOT_ID)
  bellory_c_string(BELLORY_${_name}_C "${BELLORY_${_name}}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/GameSettings.h.in ${BELLORY_GENERATED_DIR}/GameSettings.h
               @ONLY)
