# A multiply and an add stay two roundings unless the code asks for a fused one. GCC fuses them by default where
# the CPU has the instruction (aarch64; baseline x86-64 has none, so this changes nothing there), and where it
# fuses depends on inlining: a kernel's block and per-sample roads would no longer give the same bits. MSVC does
# not fuse under its default /fp:precise.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-ffp-contract=off)
endif()
