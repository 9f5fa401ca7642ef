target_link_libraries(${name} PRIVATE qv_dsp qv_vecops zita-convolver qv_plugin qv_irgen)
# The whole plug-in runs in its own sandbox of preferences, as in the plug-in benchmark.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/effect_sandbox.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/support/bench_effect.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
