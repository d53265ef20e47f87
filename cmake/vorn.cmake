# Each layer folder holds its sources, its tests (*_test.cpp) and, for a
# program, its entry point (main.cpp); the benchmarks live in bench/. New
# files are picked up without editing the build. Sources a layer lists in
# ${name}_apart (and tests in ${name}_apart_tests) build elsewhere, as a
# library of their own, and are left out here.

function(vorn_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|_bench|/main)\\.cpp$")
  if(${name}_apart)
    list(REMOVE_ITEM sources ${${name}_apart})
  endif()
  if(sources)
    add_library(vorn_${name} STATIC ${sources})
  else()
    add_library(vorn_${name} INTERFACE)
  endif()
  if(ARGN)
    if(sources)
      target_link_libraries(vorn_${name} PUBLIC ${ARGN})
    else()
      target_link_libraries(vorn_${name} INTERFACE ${ARGN})
    endif()
  endif()
endfunction()

function(vorn_layer_tests name)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*_test.cpp)
  if(${name}_apart_tests)
    list(REMOVE_ITEM tests ${${name}_apart_tests})
  endif()
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE vorn_${name} vorn_testing GTest::gtest_main)
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
