target_link_libraries(${name} PRIVATE qv_irfile qv_irgen)
