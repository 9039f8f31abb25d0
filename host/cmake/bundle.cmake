# The compiled-in parts both programs share, as functions that the Linux and the Windows builds
# call alike.

# nakhlora_bundle: the pages compressed by `bundlegen` (a target, or the path of the build machine's
# own) into generated tables and blobs. Runs on every build: bundlegen rewrites its outputs only when
# the site changed, and reuses blobs.
function(nakhlora_add_bundle bundlegen)
  set(GEN_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(BUNDLEGEN_ARGS --site ${NAKHLORA_WEB_OUT} --out ${GEN_DIR})
  if(NAKHLORA_INSTALLER)
    list(APPEND BUNDLEGEN_ARGS --installer ${NAKHLORA_INSTALLER})
  endif()
  if(NAKHLORA_WINDOW_ICON)
    list(APPEND BUNDLEGEN_ARGS --window-icon ${NAKHLORA_WINDOW_ICON})
  endif()
  add_custom_target(bundle_sources
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GEN_DIR}
    COMMAND ${bundlegen} ${BUNDLEGEN_ARGS}
    BYPRODUCTS ${GEN_DIR}/bundle_tables.cpp ${GEN_DIR}/bundle_data.S
    COMMENT "Compressing the pages into the bundle"
    VERBATIM)
  add_library(nakhlora_bundle STATIC ${GEN_DIR}/bundle_tables.cpp ${GEN_DIR}/bundle_data.S)
  add_dependencies(nakhlora_bundle bundle_sources)
  target_link_libraries(nakhlora_bundle PUBLIC nakhlora_core)
  if(NAKHLORA_WINDOW_ICON)
    set_source_files_properties(${GEN_DIR}/bundle_data.S PROPERTIES OBJECT_DEPENDS ${NAKHLORA_WINDOW_ICON})
  endif()
endfunction()

# nakhlora_page_scripts: the scripts the host injects into pages, embedded as they are (.incbin
# finds them through -I), and their texts.
function(nakhlora_add_page_scripts)
  file(GLOB PAGE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.js)
  add_library(nakhlora_page_scripts STATIC scripts/page_scripts.S platform/page_scripts.cpp)
  target_compile_options(nakhlora_page_scripts PRIVATE "-Wa,-I${CMAKE_CURRENT_SOURCE_DIR}/scripts")
  set_source_files_properties(scripts/page_scripts.S PROPERTIES OBJECT_DEPENDS "${PAGE_SCRIPTS}")
  target_link_libraries(nakhlora_page_scripts PUBLIC nakhlora_core)
endfunction()
