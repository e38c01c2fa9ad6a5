# zaltor_add_tests(<folder-tag> LIBS <libs...>)
# Builds one test executable per *_test.cpp file of the calling folder and registers its
# test cases with CTest. The shared test main runs Qt offscreen and sets ZALTOR_PROGRAM_DIR
# (where the deliverables are built) and ZALTOR_SOURCE_DIR for the tests.
include(GoogleTest)

function(zaltor_add_tests tag)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target test_${tag}_${name})
    add_executable(${target} ${src})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} zaltor_test_support GTest::gtest GTest::gmock)
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
