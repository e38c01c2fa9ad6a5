# zaltor_add_tests(<folder-tag> LIBS <libs...> [SLOW <file names...>])
# Builds one test executable per *_test.cpp file of the calling folder and registers its
# test cases with CTest. Every program reuses one precompiled header of the common headers
# (tests/support/cabecalhos_comuns.h). The shared test main runs Qt offscreen and sets
# ZALTOR_PROGRAM_DIR (where the deliverables are built) and ZALTOR_SOURCE_DIR for the tests. The files named
# after SLOW (without extension) run programs that wait on their own clocks; their cases get
# a longer time limit.
include(GoogleTest)

# zaltor_test_optimization(<target>)
# Compiles a test program's own sources at ZALTOR_TEST_OPTIMIZATION, when set: the product code
# they test keeps its own level. Without optimisation the fortified library calls cannot be
# checked, so they are left out there.
function(zaltor_test_optimization target)
  if(ZALTOR_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${ZALTOR_TEST_OPTIMIZATION})
    if(ZALTOR_TEST_OPTIMIZATION STREQUAL "-O0")
      target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE)
    endif()
  endif()
endfunction()

function(zaltor_add_tests tag)
  cmake_parse_arguments(ARG "" "" "LIBS;SLOW" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target test_${tag}_${name})
    add_executable(${target} ${src})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} zaltor_test_support GTest::gtest GTest::gmock)
    target_precompile_headers(${target} REUSE_FROM zaltor_test_cabecalhos)
    zaltor_test_optimization(${target})
    set(timeout 300)
    if(name IN_LIST ARG_SLOW)
      set(timeout 900)
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()

