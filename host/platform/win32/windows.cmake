# The Windows build (host/cmake/mingw-w64-x86_64.cmake): the core, Brotli's and SQLite's C libraries,
# the core's tests and the program, from the sources scripts/setup-windows puts in
# NAKHLORA_WINDOWS_DEPS. The tests run under Wine (make test-windows); those of the GLib glue, the
# GTK host and the POSIX file modules stay in the Linux build.
set(NAKHLORA_WINDOWS_DEPS "${CMAKE_CURRENT_SOURCE_DIR}/../build/windows-deps" CACHE PATH "scripts/setup-windows' folder")
# GCC 12 warns of overlapping copies inside std::string's own inlined code (GCC bug 105329).
set(WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-restrict)
# Windows 10's API (IdnToAscii, per-monitor DPI awareness); wide-character Win32 functions.
# gmtime_r and localtime_r, as on POSIX systems.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
  _POSIX_THREAD_SAFE_FUNCTIONS)
# One program that runs without MinGW's runtime DLLs beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

# Header-only libraries Debian ships for every target, seen through a folder of their own so that
# no Linux header comes along.
set(SHARED_HEADERS ${CMAKE_BINARY_DIR}/shared-headers)
file(MAKE_DIRECTORY ${SHARED_HEADERS})
file(CREATE_LINK /usr/include/nlohmann ${SHARED_HEADERS}/nlohmann SYMBOLIC)

# Brotli: the decoder for the program, the encoder for the tests' bundles.
set(BROTLI_DIR ${NAKHLORA_WINDOWS_DEPS}/brotli/c)
if(NOT EXISTS ${BROTLI_DIR}/dec/decode.c)
  message(FATAL_ERROR "Brotli's sources are missing from ${BROTLI_DIR}: run scripts/setup-windows")
endif()
file(GLOB BROTLI_COMMON ${BROTLI_DIR}/common/*.c)
file(GLOB BROTLI_DEC ${BROTLI_DIR}/dec/*.c)
file(GLOB BROTLI_ENC ${BROTLI_DIR}/enc/*.c)
add_library(brotlidec STATIC ${BROTLI_COMMON} ${BROTLI_DEC})
add_library(brotlienc STATIC ${BROTLI_ENC})
target_link_libraries(brotlienc PUBLIC brotlidec)
foreach(lib brotlidec brotlienc)
  target_include_directories(${lib} SYSTEM PUBLIC ${BROTLI_DIR}/include)
  target_compile_options(${lib} PRIVATE -w)
  set_target_properties(${lib} PROPERTIES UNITY_BUILD OFF)
endforeach()

# SQLite's amalgamation, made from Debian's source, built as Debian builds its own: threads may
# share the library, with FTS5 for the history's search, and at -O2 (at the build's -O3 its one large file compiles a third longer).
set(SQLITE_DIR ${NAKHLORA_WINDOWS_DEPS}/sqlite3)
add_library(sqlite3 STATIC ${SQLITE_DIR}/sqlite3.c)
target_include_directories(sqlite3 SYSTEM PUBLIC ${SQLITE_DIR})
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_ENABLE_FTS5)
target_compile_options(sqlite3 PRIVATE -w -O2)

# --- the core --------------------------------------------------------------------------------------
file(GLOB CORE_SOURCES CONFIGURE_DEPENDS core/*.cpp core/commands/*.cpp)
add_library(nakhlora_core STATIC ${CORE_SOURCES}
  platform/win32/system_text.cpp platform/win32/files.cpp platform/win32/wide_text.cpp platform/win32/random_bytes.cpp)
target_include_directories(nakhlora_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${NAKHLORA_GENERATED_DIR})
target_include_directories(nakhlora_core SYSTEM PUBLIC ${SHARED_HEADERS})
target_compile_options(nakhlora_core PRIVATE ${WARNINGS})
target_compile_definitions(nakhlora_core PRIVATE
  NAKHLORA_FONT_STYLE_ORIGIN="${NAKHLORA_FONT_STYLE_ORIGIN}"
  NAKHLORA_FONT_FILE_ORIGIN="${NAKHLORA_FONT_FILE_ORIGIN}")
target_link_libraries(nakhlora_core PUBLIC brotlidec sqlite3 bcrypt normaliz)

# --- the core's tests, under Wine -------------------------------------------------------------------
set(gtest_disable_pthreads OFF)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -O0)
target_compile_options(gtest_main PRIVATE -O0)
file(GLOB TEST_SOURCES CONFIGURE_DEPENDS tests/*_test.cpp)
# Tests of the GLib glue, of bundlegen (a build tool that runs on the build machine) and of the
# POSIX file modules.
foreach(linux_only bundlegen connection_store graphics_device workers history_store_posix download_files limits)
  list(REMOVE_ITEM TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/${linux_only}_test.cpp)
endforeach()
# With the Windows layer's own rules that need no web view, the main window's among them (on a
# virtual display).
file(GLOB WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/win32/*_test.cpp)
# The notifications too: the toast's content, and the way out to the balloon where Windows (or Wine)
# has no toasts.
add_executable(unit_tests ${TEST_SOURCES} ${WIN32_TEST_SOURCES} platform/win32/origin.cpp platform/win32/main_window.cpp
  platform/win32/channel_messages.cpp platform/win32/history_thread.cpp platform/history_queue.cpp
  platform/win32/toast_xml.cpp platform/win32/toast_notifications.cpp platform/win32/tray_notifications.cpp
  platform/win32/notifications.cpp platform/win32/error_text.cpp)
# The test program's own files, and GoogleTest, unoptimised: the core library it tests is built as
# the program builds it, and at -O3 the tests' many small functions take GCC twice as long.
target_compile_options(unit_tests PRIVATE ${WARNINGS} -O0)
target_link_libraries(unit_tests PRIVATE nakhlora_core brotlienc GTest::gtest_main dwmapi user32 gdi32 shell32
  runtimeobject)
target_compile_definitions(unit_tests PRIVATE NAKHLORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
set_target_properties(unit_tests PROPERTIES OUTPUT_NAME core_tests)

# --- the program: nakhlora-ai.exe --------------------------------------------------------------------
# The bundle is generated by the build machine's own bundlegen (make windows builds it first).
set(NAKHLORA_BUNDLEGEN "" CACHE FILEPATH "bundlegen built for the build machine")
set(NAKHLORA_PRODUCT_NAME "Nakhlora AI")
set(NAKHLORA_VERSION 1.0.0)
if(NAKHLORA_BUNDLEGEN)
  enable_language(RC)
  set(SDK_DIR ${NAKHLORA_WINDOWS_DEPS}/webview2)
  if(NOT EXISTS ${SDK_DIR}/include/WebView2.h)
    message(FATAL_ERROR "The WebView2 SDK is missing from ${SDK_DIR}: run scripts/setup-windows")
  endif()
  # The SDK's header names Windows' own EventToken.h, which MinGW-w64 spells in lower case.
  # (Generated headers are written only when their text changes, so that a new configure run
  # rebuilds nothing.)
  file(CONFIGURE OUTPUT ${SHARED_HEADERS}/EventToken.h CONTENT "#include <eventtoken.h>\n")

  nakhlora_add_bundle(${NAKHLORA_BUNDLEGEN})
  nakhlora_add_page_scripts()

  file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
  # The core's own parts are in the core library already.
  foreach(core_part system_text files wide_text random_bytes)
    list(REMOVE_ITEM WIN32_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/${core_part}.cpp)
  endforeach()
  add_library(nakhlora_win32 STATIC ${WIN32_SOURCES} platform/history_queue.cpp)
  target_include_directories(nakhlora_win32 SYSTEM PUBLIC ${SDK_DIR}/include)
  target_compile_options(nakhlora_win32 PRIVATE ${WARNINGS})
  target_link_libraries(nakhlora_win32 PUBLIC nakhlora_core nakhlora_page_scripts
    ${SDK_DIR}/x64/WebView2Loader.dll.lib ole32 shell32 shlwapi shcore dwmapi user32 advapi32 runtimeobject)

  add_executable(app WIN32 app/main.cpp platform/win32/resources.rc)
  target_compile_options(app PRIVATE ${WARNINGS})
  target_link_libraries(app PRIVATE nakhlora_win32 nakhlora_bundle)
  # windres finds the icon and the manifest beside the script.
  set_source_files_properties(platform/win32/resources.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/../icons/icon.ico;${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/nakhlora-ai.manifest")
  target_include_directories(app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../icons ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32)
  string(REPLACE "." "," VERSION_NUMBERS "${NAKHLORA_VERSION},0")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/resources/program_version.h CONTENT
    "#define PRODUCT_NAME \"${NAKHLORA_PRODUCT_NAME}\"\n#define VERSION_TEXT \"${NAKHLORA_VERSION}\"\n#define VERSION_NUMBERS ${VERSION_NUMBERS}\n")
  target_include_directories(app PRIVATE ${CMAKE_BINARY_DIR}/resources)
  # The loader library is not linked in (its static form needs Microsoft's C runtime): it goes
  # beside the program.
  set_target_properties(app PROPERTIES OUTPUT_NAME nakhlora-ai RUNTIME_OUTPUT_DIRECTORY ${NAKHLORA_BIN_DIR})
  # The program's own bundle read back on Windows (under Wine), against the files it was made from.
  add_executable(program_bundle_tests tests/win32/program_bundle.cpp platform/win32/origin.cpp)
  target_compile_options(program_bundle_tests PRIVATE ${WARNINGS})
  target_link_libraries(program_bundle_tests PRIVATE nakhlora_bundle GTest::gtest_main)
  target_compile_definitions(program_bundle_tests PRIVATE NAKHLORA_WEB_OUT="${NAKHLORA_WEB_OUT}"
    NAKHLORA_INSTALLER="${NAKHLORA_INSTALLER}")

  add_custom_command(TARGET app POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SDK_DIR}/x64/WebView2Loader.dll ${NAKHLORA_BIN_DIR}/WebView2Loader.dll)
endif()
