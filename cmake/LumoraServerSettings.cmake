# Addresses of the production deployment, compiled into one generated source
# file (never as compile definitions, which would invalidate the shared PCH).
set(LUMORA_API_BASE_URL "https://api.lumora.app/api/v1" CACHE STRING
    "Base address of the product API (HTTPS, path ending in /api/v1)")
set(LUMORA_MODERATOR_WEB_BASE_URL "https://moderator.lumora.app" CACHE STRING
    "Base address of the moderator web site (HTTPS, required)")
set(LUMORA_WIDGET_WEB_BASE_URL "https://widgets.lumora.app/widget" CACHE STRING
    "Address of the widget bootstrap page (HTTPS)")

# An absolute HTTPS address with a host, an optional port and path, and no
# user information, query, fragment, spaces or quotes.
set(_lumora_https_url "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%!()*+,=:@/-]*)?$")
foreach(setting LUMORA_API_BASE_URL LUMORA_MODERATOR_WEB_BASE_URL LUMORA_WIDGET_WEB_BASE_URL)
  string(STRIP "${${setting}}" _value)
  if(_value STREQUAL "")
    message(FATAL_ERROR "${setting} is required in production.")
  endif()
  if(NOT _value MATCHES "${_lumora_https_url}")
    message(FATAL_ERROR "${setting} must be an absolute HTTPS URL without user information, "
                        "query parameters or fragments (got \"${_value}\").")
  endif()
  set(${setting} "${_value}")
endforeach()
if(NOT LUMORA_API_BASE_URL MATCHES "/api/v1/?$")
  message(FATAL_ERROR "LUMORA_API_BASE_URL must end in /api/v1 (got \"${LUMORA_API_BASE_URL}\").")
endif()

# The product service on the developer's own machine, used only by the
# developer tools' environment switch. Plain HTTP is allowed because the
# address must stay on this machine's loopback interface.
set(LUMORA_LOCAL_API_BASE_URL "http://localhost:3000/api/v1" CACHE STRING
    "Base address of the local development API (HTTP or HTTPS on a loopback host, path ending in /api/v1)")
string(STRIP "${LUMORA_LOCAL_API_BASE_URL}" LUMORA_LOCAL_API_BASE_URL)
if(NOT LUMORA_LOCAL_API_BASE_URL MATCHES
   "^https?://(localhost|127\\.[0-9]+\\.[0-9]+\\.[0-9]+|\\[::1\\])(:[0-9]+)?(/[A-Za-z0-9._~%!()*+,=:@/-]*)?/api/v1/?$")
  message(FATAL_ERROR "LUMORA_LOCAL_API_BASE_URL must be an HTTP(S) URL on a loopback host (localhost, 127.x.x.x "
                      "or [::1]) whose path ends in /api/v1 (got \"${LUMORA_LOCAL_API_BASE_URL}\").")
endif()

# The running build's identity for the release service.
# The build number of this release. A build folder still holding an earlier
# release's default takes the new one; a number set by hand stays.
set(_lumora_build_number_default "9")
if(DEFINED CACHE{_LUMORA_BUILD_NUMBER_DEFAULT})
  set(_lumora_build_number_previous "$CACHE{_LUMORA_BUILD_NUMBER_DEFAULT}")
else()
  set(_lumora_build_number_previous "1")
endif()
if(DEFINED CACHE{LUMORA_BUILD_NUMBER} AND "$CACHE{LUMORA_BUILD_NUMBER}" STREQUAL _lumora_build_number_previous)
  set_property(CACHE LUMORA_BUILD_NUMBER PROPERTY VALUE "${_lumora_build_number_default}")
endif()
set(LUMORA_BUILD_NUMBER "${_lumora_build_number_default}" CACHE STRING "Build number of this release (a whole number)")
set(_LUMORA_BUILD_NUMBER_DEFAULT "${_lumora_build_number_default}" CACHE INTERNAL "The build number default last applied")
set(LUMORA_INSTALL_SOURCE "" CACHE STRING
    "Where this build is delivered: development, microsoftStore, steam, direct (blank means direct)")
set(LUMORA_WEBSITE_URL "https://lumora.app" CACHE STRING "The product web site (HTTPS)")
if(NOT LUMORA_BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "LUMORA_BUILD_NUMBER must be a whole number (got \"${LUMORA_BUILD_NUMBER}\").")
endif()
if(NOT LUMORA_WEBSITE_URL MATCHES "${_lumora_https_url}")
  message(FATAL_ERROR "LUMORA_WEBSITE_URL must be an absolute HTTPS URL (got \"${LUMORA_WEBSITE_URL}\").")
endif()

set(LUMORA_BUILD_SETTINGS_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/core/config/build_settings.cpp)
configure_file(${PROJECT_SOURCE_DIR}/src/core/config/build_settings.cpp.in ${LUMORA_BUILD_SETTINGS_SOURCE} @ONLY)
