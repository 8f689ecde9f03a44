# Sourced by the test scripts: points the sanitizer runtimes at LLVM's symbolizer (package llvm-14), so their
# reports show functions and lines instead of bare addresses.
kelvane_symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[[ -x $kelvane_symbolizer ]] || kelvane_symbolizer=$(command -v llvm-symbolizer || true)
if [[ -n $kelvane_symbolizer ]]; then
    export ASAN_SYMBOLIZER_PATH=$kelvane_symbolizer UBSAN_SYMBOLIZER_PATH=$kelvane_symbolizer \
        TSAN_SYMBOLIZER_PATH=$kelvane_symbolizer
fi
unset kelvane_symbolizer
