# Warnings for Kelvane's own targets only: JUCE's units warn under GCC 12, so they never get -Werror.
function(kelvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter -Werror)
endfunction()
