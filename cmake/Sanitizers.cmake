if(KELVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a process with ASan, and replaces operator new as the allocation guard does.
if(KELVANE_TSAN)
    if(KELVANE_SANITIZE)
        message(FATAL_ERROR "KELVANE_TSAN and KELVANE_SANITIZE cannot be combined")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
