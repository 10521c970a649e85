# Shared settings of every target of our own code.

# The libraries' precompiled header: the standard, Qt, coroutine and JSON headers that most files
# include (counted over src/, packages/ and tests/), and never a header of ours, whose every edit
# would rebuild it and everything after it.
set(TOVIX_PCH_HEADERS
  <QtCore/QObject>
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QList>
  <QtCore/QHash>
  <QtCore/QSet>
  <QtCore/QDateTime>
  <QtCore/QTimer>
  <QtCore/QPointer>
  <QtCore/QDir>
  <QtCore/QFile>
  <QtCore/QRegularExpression>
  <QtGui/QKeyEvent>
  <QtGui/QPainter>
  <QtWidgets/QApplication>
  <QtWidgets/QWidget>
  <QtWidgets/QLabel>
  <QtWidgets/QLineEdit>
  <QtWidgets/QBoxLayout>
  <QtWidgets/QPushButton>
  <QCoroTask>
  <algorithm>
  <chrono>
  <cmath>
  <deque>
  <functional>
  <map>
  <memory>
  <mutex>
  <optional>
  <stdexcept>
  <string>
  <vector>
  <boost/describe.hpp>
  <boost/mp11.hpp>
  <nlohmann/json.hpp>)

option(TOVIX_UNITY_PRODUCT "Build each product library from batches of its files" OFF)
set(TOVIX_UNITY_PRODUCT_BATCH 10 CACHE STRING "Product files per batch")
set(TOVIX_UNITY_PRODUCT_BYTES 150000 CACHE STRING "Source bytes per product batch (0: files only)")
# Every batch's files and bytes, in percent. Larger batches parse the headers their files share
# fewer times (less CPU time, what a machine of few cores waits for) but run longer and take more
# memory each (fewer of them side by side); tools/test.sh picks it by the machine.
set(TOVIX_UNITY_SCALE 100 CACHE STRING "Size of every unity batch in percent of its files and bytes")

# tovix_unity_by_area(target batch bytes): unity batches drawn per area (the first two folders
# below the target's source folder, e.g. features/catalog), of about `batch` files and at most
# about `bytes` bytes of source, so that no batch is a long compile of its own at the end of a
# build: an area over either is cut into batches of near-equal size of its own, smaller
# neighbouring areas share one. A file added to an area regroups only that area and at most its neighbours,
# instead of every later batch. Runs when the folder is done, after every
# SKIP_UNITY_BUILD_INCLUSION is set; skipped files are compiled alone, and files with a
# TOVIX_UNITY_OWN_GROUP share the batch of that name.
# The batches are scaled by TOVIX_UNITY_SCALE, at most to `scale_max` percent when given.
function(tovix_unity_by_area target batch bytes)
  set(scale ${TOVIX_UNITY_SCALE})
  if(ARGC GREATER 3 AND scale GREATER ARGV3)
    set(scale ${ARGV3})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A deferred call reads its arguments when it runs, so they are written into it now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_CURRENT_SOURCE_DIR}]] CALL _tovix_unity_by_area [[${target}]] [[${batch}]] [[${bytes}]] [[${scale}]])")
endfunction()

function(_tovix_unity_by_area target batch bytes scale)
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT unity)
    return()
  endif()
  if(NOT scale)
    set(scale 100)
  endif()
  math(EXPR batch "(${batch} * ${scale} + 99) / 100")
  if(NOT bytes OR bytes LESS_EQUAL 0)
    # No size budget: only the count closes a batch.
    set(bytes 2000000000)
  else()
    math(EXPR bytes "${bytes} * ${scale} / 100")
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  set(areas)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
      continue()
    endif()
    get_source_file_property(skip "${source}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    # A batch named by the file itself (TOVIX_UNITY_OWN_GROUP), apart from its area's.
    get_source_file_property(own "${source}" TARGET_DIRECTORY ${target} TOVIX_UNITY_OWN_GROUP)
    if(own)
      set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${own}")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${base}" OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${base}" OUTPUT_VARIABLE relative)
    string(REPLACE "/" ";" parts "${relative}")
    list(LENGTH parts depth)
    if(depth GREATER 2)
      list(SUBLIST parts 0 2 parts)
    elseif(depth EQUAL 2)
      list(SUBLIST parts 0 1 parts)
    else()
      set(parts top)
    endif()
    string(JOIN "_" area ${parts})
    string(MAKE_C_IDENTIFIER "${area}" area)
    list(APPEND areas ${area})
    list(APPEND files_${area} "${source}")
    file(SIZE "${path}" size)
    if(NOT DEFINED bytes_${area})
      set(bytes_${area} 0)
    endif()
    set(size_${area}_${relative} ${size})
    math(EXPR bytes_${area} "${bytes_${area}} + ${size}")
  endforeach()
  list(REMOVE_DUPLICATES areas)
  list(SORT areas)
  # Small neighbouring areas share a batch; an area over a batch gets batches of its own.
  set(pack)
  set(packed 0)
  set(packed_bytes 0)
  set(pack_name "")
  foreach(area IN LISTS areas)
    list(SORT files_${area})
    list(LENGTH files_${area} count)
    set(total ${bytes_${area}})
    if(count GREATER_EQUAL batch OR total GREATER bytes)
      # As many batches as the count or the size asks for, the files cut where the running size
      # crosses an equal share.
      math(EXPR batches "(${count} + ${batch} - 1) / ${batch}")
      math(EXPR by_size "(${total} + ${bytes} - 1) / ${bytes}")
      if(by_size GREATER batches)
        set(batches ${by_size})
      endif()
      if(batches GREATER count)
        set(batches ${count})
      endif()
      set(before 0)
      foreach(source IN LISTS files_${area})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${base}" OUTPUT_VARIABLE path)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${base}" OUTPUT_VARIABLE relative)
        set(size ${size_${area}_${relative}})
        math(EXPR group "(2 * ${before} + ${size}) * ${batches} / (2 * ${total} + 1)")
        set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${area}_${group}")
        math(EXPR before "${before} + ${size}")
      endforeach()
      continue()
    endif()
    math(EXPR after "${packed} + ${count}")
    math(EXPR after_bytes "${packed_bytes} + ${total}")
    if(after GREATER batch OR after_bytes GREATER bytes)
      set_property(SOURCE ${pack} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${pack_name}")
      set(pack)
      set(packed 0)
      set(packed_bytes 0)
    endif()
    if(packed EQUAL 0)
      set(pack_name "${area}_with")
    endif()
    list(APPEND pack ${files_${area}})
    math(EXPR packed "${packed} + ${count}")
    math(EXPR packed_bytes "${packed_bytes} + ${total}")
  endforeach()
  if(pack)
    set_property(SOURCE ${pack} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${pack_name}")
  endif()
endfunction()

# The files after `name` leave their area's batches for one of their own, named `name`: files of
# one kind that each parse the same heavy headers, which alone they would parse once a file.
function(tovix_unity_own_group name)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION OFF TOVIX_UNITY_OWN_GROUP ${name})
endfunction()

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

# tovix_reuse_library_pch(targets...): the libraries' precompiled header for targets of our own
# code that are not libraries (programs, drivers, benchmarks, the tests' support). Each links at
# least tovix_core, so it defines every macro the header was built with.
function(tovix_reuse_library_pch)
  get_property(pch_host GLOBAL PROPERTY TOVIX_LIBRARY_PCH_HOST)
  if(pch_host)
    foreach(target IN LISTS ARGN)
      target_precompile_headers(${target} REUSE_FROM ${pch_host})
    endforeach()
  endif()
endfunction()

# tovix_add_library(name SOURCES ... [DEPS ...])
# One library per area; sources are globbed by the caller so that adding a file is enough.
# UNITY_SCALE_MAX: the most TOVIX_UNITY_SCALE may grow its batches to, in percent.
function(tovix_add_library name)
  cmake_parse_arguments(ARG "" "UNITY_SCALE_MAX" "SOURCES;DEPS;PCH" ${ARGN})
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
    # batch instead of per file; only files heavy enough to fill a batch are left out
    # (SKIP_UNITY_BUILD_INCLUSION).
    tovix_unity_by_area(${name} ${TOVIX_UNITY_PRODUCT_BATCH} ${TOVIX_UNITY_PRODUCT_BYTES} ${ARG_UNITY_SCALE_MAX})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
