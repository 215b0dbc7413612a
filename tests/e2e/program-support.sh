# What the scripts that start a real program on the test desktop share; sourced by them.
#   start_program <name> <program> [args...]   throw-away HOME and XDG folders, the program
#                                               started in the background as $pid, its output
#                                               in $scratch/log
#   fail <text>                                 prints the text and the program's output, ends
#                                               the program and the script (status 1)
#   end_on_sigterm                              ends the program with SIGTERM; fails when it is
#                                               still there 5 s later

start_program() {
    scratch=$(mktemp -d "/tmp/$1-e2e.XXXXXX")
    shift
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
    chmod 0700 "$scratch/runtime"
    export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
    export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
    "$@" >"$scratch/log" 2>&1 &
    pid=$!
}

fail() {
    echo "FAIL: $*"
    echo "--- program output"
    cat "$scratch/log"
    kill -KILL "$pid" 2>/dev/null
    exit 1
}

end_on_sigterm() {
    kill -TERM "$pid"
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end on SIGTERM"
    wait "$pid" 2>/dev/null
}
