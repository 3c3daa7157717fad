# Every third-party package the project uses, found once here.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network WebSockets HttpServer Svg SvgWidgets Test)
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineCore WebEngineWidgets WebChannel Quick)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network WebSockets)
# The Spotify desktop player's MPRIS interface.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
find_package(QCoro6 0.8 REQUIRED COMPONENTS DBus)
find_package(Qt6Keychain REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)

# libmpv ships no CMake config; pkg-config would add flags that break PCH reuse.
# The program is built against its headers only: it loads the library when
# the first player is created (features/tts/data/mpv_client_library.h).
find_path(MPV_INCLUDE_DIR mpv/client.h REQUIRED)
find_library(MPV_LIBRARY mpv REQUIRED)
if(NOT TARGET mpv::headers)
  add_library(mpv::headers INTERFACE IMPORTED)
  set_target_properties(mpv::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${MPV_INCLUDE_DIR}")
endif()

# libxcb (X11 key grabs for the global hotkeys), found like libmpv.
find_path(XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
find_library(XCB_LIBRARY xcb REQUIRED)
if(NOT TARGET xcb::xcb)
  add_library(xcb::xcb UNKNOWN IMPORTED)
  set_target_properties(xcb::xcb PROPERTIES IMPORTED_LOCATION "${XCB_LIBRARY}"
                                            INTERFACE_INCLUDE_DIRECTORIES "${XCB_INCLUDE_DIR}")
endif()

# libzip (theme packages: reading imported archives, writing templates), found like libmpv.
find_path(LIBZIP_INCLUDE_DIR zip.h REQUIRED)
find_library(LIBZIP_LIBRARY zip REQUIRED)
if(NOT TARGET libzip::zip)
  add_library(libzip::zip UNKNOWN IMPORTED)
  set_target_properties(libzip::zip PROPERTIES IMPORTED_LOCATION "${LIBZIP_LIBRARY}"
                                               INTERFACE_INCLUDE_DIRECTORIES "${LIBZIP_INCLUDE_DIR}")
endif()

if(LUMORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # XCB's XTEST: the hotkey tests press keys on an X display.
  find_library(XCB_XTEST_LIBRARY xcb-xtest REQUIRED)
  if(NOT TARGET xcb::xtest)
    add_library(xcb::xtest UNKNOWN IMPORTED)
    set_target_properties(xcb::xtest PROPERTIES IMPORTED_LOCATION "${XCB_XTEST_LIBRARY}"
                                                INTERFACE_LINK_LIBRARIES xcb::xcb)
  endif()
endif()
if(LUMORA_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
