target_link_libraries(${name} PRIVATE qv_dsp qv_vecops zita-convolver)
