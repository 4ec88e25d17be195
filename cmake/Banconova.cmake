# Shared helpers for the project's targets.

# Warnings that every target of our own code is built with.
function(bn_project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # g++ 12 reports std::string copies as overlapping at -O2/-O3 (a known
    # false positive of its restrict analysis).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# bn_add_library(<target> [SHARED] SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
# One library per folder of the layout; its headers are included as
# "<folder>/<file>.h" from the repository root. Every library is shared:
# process-wide state (globals, hooks, handlers) then exists once, whichever
# programs and component libraries link it. SHARED is accepted for clarity.
function(bn_add_library target)
    cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET default
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
        INSTALL_RPATH "$ORIGIN")
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    bn_project_warnings(${target})
endfunction()

# bn_add_test(<target> SOURCES ... LIBS ...)
# A GoogleTest executable whose cases are discovered when ctest runs.
function(bn_add_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE bn_test_main ${ARG_LIBS})
    bn_project_warnings(${target})
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()
