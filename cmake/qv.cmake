# qv_library(name [DEPS ...]): a static library from every .cpp of the calling folder
# (an interface library while the folder has none yet).
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Tests run with a PATH that holds every program of the configuring PATH but the desktop
# helpers (zenity, kdialog): a test that asked a question on its own X server would wait for an
# answer nobody gives, and the fallbacks for a desktop without them are what tests check.
function(qv_test_path out)
  set(folder ${PROJECT_BINARY_DIR}/test-path)
  if(NOT EXISTS ${folder})
    # The first of each name wins, as in a PATH lookup; names that cannot be linked are left out.
    execute_process(COMMAND sh -c [[
      mkdir -p "$1" && IFS=: && for dir in $PATH; do
        for program in "$dir"/*; do
          name=${program##*/}
          case $name in zenity|kdialog) continue ;; esac
          [ -x "$program" ] && [ ! -e "$1/$name" ] && [ ! -L "$1/$name" ] && ln -s "$program" "$1/$name" 2>/dev/null
        done
      done; true]] sh ${folder})
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# qv_tests(folder [DEPS ...]): tests/<folder>/*_test.cpp become one GoogleTest executable;
# *_threaded_test.cpp another one, labelled "threaded" so the ThreadSanitizer build runs it.
function(qv_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB threaded CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_threaded_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  set(plain ${all})
  if(threaded)
    list(REMOVE_ITEM plain ${threaded})
  endif()
  foreach(kind plain threaded)
    if(NOT ${kind})
      continue()
    endif()
    set(exe ${folder}_tests)
    set(labels ${folder})
    if(kind STREQUAL "threaded")
      set(exe ${folder}_threaded_tests)
      set(labels threaded)
    endif()
    add_executable(${exe} ${${kind}} ${support})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    qv_test_path(test_path)
    # Effects made by tests run on FFTW's estimated plans: measuring them would cost every test
    # process seconds. The planner's own tests make their planners, or lift the setting.
    gtest_discover_tests(${exe} PROPERTIES LABELS "${labels}"
      ENVIRONMENT "PATH=${test_path};QV_FFT_PLANS=estimated" DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
