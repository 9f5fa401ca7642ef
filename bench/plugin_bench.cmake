target_link_libraries(${name} PRIVATE qv_plugin qv_irgen)
target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The effect sandbox the plug-in tests use too.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/effect_sandbox.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/bench_effect.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
