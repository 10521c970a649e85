# Shared settings of every target of our own code.

set(TOVIX_PCH_HEADERS
  <QtCore/QObject>
  <QtCore/QString>
  <QtCore/QList>
  <QtCore/QHash>
  <QtCore/QDateTime>
  <QtCore/QTimer>
  <memory>
  <optional>
  <string>
  <vector>
  <functional>
  <nlohmann/json.hpp>)

option(TOVIX_UNITY_PRODUCT "Build each product library from batches of its files" OFF)
set(TOVIX_UNITY_PRODUCT_BATCH 8 CACHE STRING "Product files per batch")

function(tovix_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(TOVIX_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
endfunction()

# tovix_pch_host(host DEPS libs... HEADERS headers...): a target of no code of its own that builds
# one precompiled header for every target of a kind (REUSE_FROM host), instead of one per target.
# It takes only the usage requirements of the libraries every such target links, so that each
# user defines at least the macros the header was built with (GCC refuses it otherwise, and
# -Winvalid-pch with -Werror stops the build), and no target waits for another to link.
function(tovix_pch_host host)
  cmake_parse_arguments(ARG "" "" "DEPS;HEADERS" ${ARGN})
  file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${host}.cpp"
    CONTENT "// The precompiled header of ${host} is built beside this empty file.\n")
  add_library(${host} OBJECT "${CMAKE_CURRENT_BINARY_DIR}/${host}.cpp")
  set_target_properties(${host} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${host} PRIVATE ${ARG_DEPS})
  target_precompile_headers(${host} PRIVATE ${ARG_HEADERS})
endfunction()

# tovix_add_library(name SOURCES ... [DEPS ...])
# One library per area; sources are globbed by the caller so that adding a file is enough.
function(tovix_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PCH" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  tovix_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${ARG_PCH})
  else()
    # The first library (tovix_core) names the dependencies every later one has too.
    get_property(pch_host GLOBAL PROPERTY TOVIX_LIBRARY_PCH_HOST)
    if(NOT pch_host)
      set(pch_host tovix_library_pch)
      tovix_pch_host(${pch_host} DEPS ${ARG_DEPS} HEADERS ${TOVIX_PCH_HEADERS})
      tovix_target_defaults(${pch_host})
      set_property(GLOBAL PROPERTY TOVIX_LIBRARY_PCH_HOST ${pch_host})
    endif()
    target_precompile_headers(${name} REUSE_FROM ${pch_host})
  endif()
  if(TOVIX_UNITY_PRODUCT)
    # One compiler start, one precompiled header load and one parse of the shared headers per
    # batch instead of per file. File-local helpers therefore need names unique in the library;
    # only files heavy enough to fill a batch are left out (SKIP_UNITY_BUILD_INCLUSION).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOVIX_UNITY_PRODUCT_BATCH})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
