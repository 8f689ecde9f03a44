# Sourced by the scripts that use programs tools/install-deps.sh installs: `require_tool COMMAND PACKAGE` stops the
# script when COMMAND is not on the PATH, saying so and naming the Debian package that gives it, rather than letting
# a later step fail with a bare "command not found" (or, where its messages are silenced, with nothing at all).
require_tool() {
    command -v "$1" > /dev/null && return
    echo "$(basename "$0"): '$1' is missing; Debian's package $2 gives it: apt-get install $2 as root (or with" \
        "sudo), or bash tools/install-deps.sh for everything the scripts need" >&2
    exit 127
}
