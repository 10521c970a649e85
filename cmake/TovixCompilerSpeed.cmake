# Compiler and linker settings that only change how fast a build goes, not what it builds.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC collects its garbage every few hundred megabytes and spends about a tenth of a compile
  # step doing it; one step of ours peaks below 2 GB, so let it grow to a gigabyte first.
  # Not in the sanitized build, whose job count its memory sets: there the larger heap took a
  # batch from 2.9 GB to 4.8 GB to save it at most a seventh of its time.
  if(NOT TOVIX_SANITIZE)
    add_compile_options(--param=ggc-min-expand=400 --param=ggc-min-heapsize=1048576)
  endif()

  # lld links a test program in a sixth of the time of the default linker.
  find_program(TOVIX_LLD ld.lld)
  if(TOVIX_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
