# Shared helpers: every subsystem library and every test is declared the same way, so a new
# source file or test only needs to be dropped into its folder.

# pf_subsystem(<name> DEPS <targets...>) -> static library pf_<name> from the folder's sources.
function(pf_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(pf_${name} STATIC ${srcs})
  target_include_directories(pf_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pf_${name} PUBLIC ${ARG_DEPS})
endfunction()

# pf_tests(LIBS <targets...> LABELS <labels...>) -> one QtTest executable per tst_*.cpp in
# the folder, registered with CTest under its file name and the given labels.
function(pf_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PANELFORGE_BUILD_DIR=${PROJECT_BINARY_DIR};PANELFORGE_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
  endforeach()
endfunction()

# pf_fuzz_target(<name> SOURCES <files...> LIBS <targets...>) -> libFuzzer executable
# fuzz_<name>. The libraries it links are instrumented by the PANELFORGE_FUZZ build itself.
function(pf_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
endfunction()
