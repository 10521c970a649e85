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
    target_precompile_headers(${name} PRIVATE ${TOVIX_PCH_HEADERS})
  endif()
  if(TOVIX_UNITY_PRODUCT)
    # One compiler start, one precompiled header load and one parse of the shared headers per
    # batch instead of per file. Files whose file-local helpers share names with another file's
    # are left out with SKIP_UNITY_BUILD_INCLUSION beside the library's source list.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOVIX_UNITY_PRODUCT_BATCH})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
