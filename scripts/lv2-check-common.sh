# Sourced by the LV2 host checks after they set check_name and BUNDLE: a
# fail that names the check, a work folder whose processes (their ids in
# pids) end with it, a home folder of its own with the bundle in ~/.lv2, and
# start_jack, a dummy JACK server of the check's own.

fail() {
    echo "$check_name: $*" >&2
    exit 1
}

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home
mkdir -p "$HOME/.lv2"
cp -R "$BUNDLE" "$HOME/.lv2/PLOMIR.lv2"

# start_jack NAME: the server, waited for; JACK clients started later use it.
start_jack() {
    export JACK_DEFAULT_SERVER=$1
    jackd -n "$1" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"
}
