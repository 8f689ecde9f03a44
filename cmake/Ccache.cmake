# JUCE stamps __DATE__/__TIME__ into its units; without this sloppiness ccache never hits.
find_program(KELVANE_CCACHE ccache)
if(KELVANE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros ${KELVANE_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros ${KELVANE_CCACHE})
endif()
