# Cross-compiles the plug-in into a Windows DLL and checks what it exports.
if(NOT CXX OR NOT OBJDUMP)
  message(FATAL_ERROR "The MinGW cross compiler is missing; tools/setup_deps.sh installs it")
endif()
file(GLOB sources "${SOURCE_DIR}/src/*.cpp")
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
execute_process(
  COMMAND "${CXX}" -std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -DLUMORA_PLUGIN_BUILDING
          -I "${SOURCE_DIR}/include" -I "${SOURCE_DIR}/src" -shared -static-libgcc -static-libstdc++
          -o "${OUTPUT}" ${sources}
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "The Windows build of the plug-in failed")
endif()
execute_process(COMMAND "${OBJDUMP}" -p "${OUTPUT}" OUTPUT_VARIABLE headers RESULT_VARIABLE dumped)
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "Could not read the DLL's export table")
endif()
# The names stand in the export table, which ends at the first empty line.
string(FIND "${headers}" "[Ordinal/Name Pointer] Table" table_start)
if(table_start EQUAL -1)
  message(FATAL_ERROR "The DLL has no export table")
endif()
string(SUBSTRING "${headers}" ${table_start} -1 table)
string(FIND "${table}" "\n\n" table_end)
string(SUBSTRING "${table}" 0 ${table_end} table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" exports "${table}")
list(LENGTH exports count)
if(NOT count EQUAL 1 OR NOT exports MATCHES "LumoraPluginCApiRegisterWithRegistrar")
  message(FATAL_ERROR "The DLL must export only LumoraPluginCApiRegisterWithRegistrar, it exports: ${exports}")
endif()
message(STATUS "lumora_plugin.dll builds and exports ${exports}")
