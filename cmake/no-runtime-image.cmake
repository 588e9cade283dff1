# The one command line of every Windows program built here (the launcher, the Wine tier's stand-in
# browser and planted library, the launcher benchmark's floor): mingw-w64 g++ with no C runtime.
#
# Compiled with no builtins that would turn into memcpy/memset calls, no stack probe, no unwind or
# exception tables, no RTTI, no compiler ident string, and data addressed directly (small code
# model, no .refptr indirection), keeping only the alignment the ABI asks for (not the 32 bytes GCC
# gives larger arrays by default). Linked with no start-up code or runtime library, the entry point
# named, GUI subsystem, ASLR (dynamic base, high-entropy VA) and NX, no timestamp so that builds are
# byte-identical, unused sections dropped, stripped, against the import libraries named only. The
# file alignment is the page size, as the section alignment is: the loader can then map every
# section straight from the file, where with a smaller one it reads the whole image into memory
# on every start (the launcher's page data included).
# `objdump -p` on the output shows the result.
#
#   add_no_runtime_image(TARGET OUTPUT file ENTRY symbol SOURCES file...
#                        [SHARED] [HEADERS file...] [OBJECTS file...] [LIBRARIES name...]
#                        [COMPILE_OPTIONS option...] [LINK_OPTIONS option...] [DEPENDS file...]
#                        [BYPRODUCTS file...] [AFTER_LINK command...] [COMMENT text])
#
# Each source becomes <its name>.o in the current binary folder; HEADERS are what the sources
# include, OBJECTS further objects linked in, DEPENDS what else the link reads, AFTER_LINK one more
# command that finishes the output. TARGET builds the output as part of `all`.
find_program(MINGW_CXX x86_64-w64-mingw32-g++ REQUIRED)

set(NO_RUNTIME_CXXFLAGS -std=c++17 -Os -Wall -Wextra -Werror -ffreestanding -fno-builtin -fno-exceptions -fno-rtti
                        -fno-asynchronous-unwind-tables -fno-unwind-tables -mno-stack-arg-probe -mcmodel=small -fno-ident
                        -malign-data=abi)
set(NO_RUNTIME_LDFLAGS -nostdlib -nostartfiles -s
                       -Wl,--subsystem,windows -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
                       -Wl,--no-insert-timestamp -Wl,--gc-sections -Wl,--file-alignment,4096)

function(add_no_runtime_image target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED" "OUTPUT;ENTRY;COMMENT"
                        "SOURCES;HEADERS;OBJECTS;LIBRARIES;COMPILE_OPTIONS;LINK_OPTIONS;DEPENDS;BYPRODUCTS;AFTER_LINK")
  if(NOT arg_OUTPUT OR NOT arg_ENTRY OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_no_runtime_image(${target}): OUTPUT, ENTRY and SOURCES are needed; unknown: ${arg_UNPARSED_ARGUMENTS}")
  endif()

  set(objects)
  foreach(source ${arg_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${MINGW_CXX} ${NO_RUNTIME_CXXFLAGS} ${arg_COMPILE_OPTIONS} -c ${source} -o ${object}
      DEPENDS ${source} ${arg_HEADERS}
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()

  set(shared)
  if(arg_SHARED)
    set(shared -shared)
  endif()
  list(TRANSFORM arg_LIBRARIES PREPEND -l OUTPUT_VARIABLE libraries)
  set(after)
  if(arg_AFTER_LINK)
    set(after COMMAND ${arg_AFTER_LINK})
  endif()
  set(comment ${arg_COMMENT})
  if(NOT comment)
    get_filename_component(comment ${arg_OUTPUT} NAME)
    set(comment "Linking ${comment}")
  endif()
  add_custom_command(
    OUTPUT ${arg_OUTPUT} ${arg_BYPRODUCTS}
    COMMAND ${MINGW_CXX} ${NO_RUNTIME_LDFLAGS} ${shared} -e ${arg_ENTRY} ${arg_LINK_OPTIONS}
            -o ${arg_OUTPUT} ${objects} ${arg_OBJECTS} ${libraries}
    ${after}
    DEPENDS ${objects} ${arg_OBJECTS} ${arg_DEPENDS}
    COMMENT "${comment}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
