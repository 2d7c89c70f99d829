# Shared helpers: every subsystem library and every test is declared the same way, so a new
# source file or test only needs to be dropped into its folder.

# pf_subsystem(<name> [PCH core|widgets] DEPS <targets...>) -> static library pf_<name> from the
# folder's sources; with PANELFORGE_PCH, its files start from the precompiled Qt headers named.
function(pf_subsystem name)
  cmake_parse_arguments(ARG "" "PCH" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(pf_${name} STATIC ${srcs})
  target_include_directories(pf_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pf_${name} PUBLIC ${ARG_DEPS})
  if(ARG_PCH)
    pf_precompile(pf_${name} ${ARG_PCH})
  endif()
endfunction()

# With PANELFORGE_PCH, one precompiled header per kind (cmake/pch/<kind>.h), compiled once and
# reused by every target of that kind: compiling it costs as much as several files, so one per
# library would eat most of what it saves.
if(PANELFORGE_PCH)
  foreach(kind core widgets)
    add_library(pf_pch_${kind} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
    target_precompile_headers(pf_pch_${kind} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
  endforeach()
  target_link_libraries(pf_pch_core PRIVATE Qt6::Core)
  target_link_libraries(pf_pch_widgets PRIVATE Qt6::Widgets)
endif()

# pf_precompile(<target> core|widgets): the target's files start from that precompiled header.
function(pf_precompile target kind)
  if(PANELFORGE_PCH)
    target_precompile_headers(${target} REUSE_FROM pf_pch_${kind})
  endif()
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
