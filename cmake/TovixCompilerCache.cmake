# ccache with settings that let it cache translation units built with precompiled headers.
# No working-folder hash: checkouts of the same tree in other folders share cached objects.
find_program(TOVIX_CCACHE ccache)
if(TOVIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;${TOVIX_CCACHE}")
endif()
