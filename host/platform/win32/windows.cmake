# The Windows build (host/cmake/mingw-w64-x86_64.cmake): the core, Brotli's C library and the core's
# tests, from the sources scripts/setup-windows puts in NAKHLORA_WINDOWS_DEPS. The tests run under
# Wine (make test-windows); those of the GLib glue, the GTK host and the POSIX file modules stay in
# the Linux build.
set(NAKHLORA_WINDOWS_DEPS "${CMAKE_CURRENT_SOURCE_DIR}/../build/windows-deps" CACHE PATH "scripts/setup-windows' folder")
set(WARNINGS -Wall -Wextra -Wpedantic -Werror)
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
set(BROTLI_DIR ${NAKHLORA_WINDOWS_DEPS}/brotli)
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

# SQLite's amalgamation, built as Debian builds its own: threads may share the library.
set(SQLITE_DIR ${NAKHLORA_WINDOWS_DEPS}/sqlite3)
add_library(sqlite3 STATIC ${SQLITE_DIR}/sqlite3.c)
target_include_directories(sqlite3 SYSTEM PUBLIC ${SQLITE_DIR})
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(sqlite3 PRIVATE -w)

# --- the core --------------------------------------------------------------------------------------
file(GLOB CORE_SOURCES CONFIGURE_DEPENDS core/*.cpp core/commands/*.cpp)
# The Windows program leaves downloads to the web view: the GTK host's download files (POSIX file
# descriptors) are not part of it.
list(REMOVE_ITEM CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/download_files.cpp)
add_library(nakhlora_core STATIC ${CORE_SOURCES}
  platform/win32/system_text.cpp platform/win32/files.cpp platform/win32/wide_text.cpp platform/win32/random_bytes.cpp)
target_include_directories(nakhlora_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(nakhlora_core SYSTEM PUBLIC ${SHARED_HEADERS})
target_compile_options(nakhlora_core PRIVATE ${WARNINGS})
target_compile_definitions(nakhlora_core PRIVATE
  NAKHLORA_FONT_STYLE_ORIGIN="${NAKHLORA_FONT_STYLE_ORIGIN}"
  NAKHLORA_FONT_FILE_ORIGIN="${NAKHLORA_FONT_FILE_ORIGIN}")
target_link_libraries(nakhlora_core PUBLIC brotlidec sqlite3 bcrypt normaliz)

# --- the core's tests, under Wine -------------------------------------------------------------------
set(gtest_disable_pthreads OFF)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
file(GLOB TEST_SOURCES CONFIGURE_DEPENDS tests/*_test.cpp)
# Tests of the GLib glue, of bundlegen (a build tool that runs on the build machine) and of the
# POSIX file modules.
foreach(linux_only bundlegen connection_store graphics_device workers history_commands history_store_posix download_files)
  list(REMOVE_ITEM TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/${linux_only}_test.cpp)
endforeach()
add_executable(unit_tests ${TEST_SOURCES})
# GCC 12 warns of overlapping copies inside std::string's own inlined code (GCC bug 105329).
target_compile_options(unit_tests PRIVATE ${WARNINGS} -Wno-restrict)
target_link_libraries(unit_tests PRIVATE nakhlora_core brotlienc GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE NAKHLORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
set_target_properties(unit_tests PROPERTIES OUTPUT_NAME core_tests)
