target_link_libraries(${name} PRIVATE qv_plugin qv_irgen)
target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
