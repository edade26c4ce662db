# Sourced by the Qtractor checks inside their virtual display, after they set
# check_name, ROOT and OUT (made afresh, with home/, session/ and run/ in it):
# a fail that names the check, a home folder and a JACK dummy server of the
# check's own, the sequencer stub, a two-second clip, and
#  - write_session PLUGIN: the session with the clip on one audio track and
#    PLUGIN (a <plugin> element) on it;
#  - start_qtractor / stop_qtractor, every process ended by its id;
#  - open_editor: a double click on the plug-in in the track's plug-in list
#    opens the plug-in's own window, found as $editor; shows PNG;
#  - save_session: SIGUSR1, waited for until the file is rewritten;
#  - wait_for WHAT SECONDS COMMAND...
# Qtractor's engine needs the ALSA sequencer, which these machines lack, so a
# stub of the calls it makes (scripts/qtractor-seq-stub.c) is preloaded.
# Qtractor's window layout is its default for a fresh home folder: the
# plug-in list sits at 178,180 in its main window.

fail() {
    echo "$check_name: $*" >&2
    exit 1
}

cc -shared -fPIC -O1 -o "$OUT/seq-stub.so" "$ROOT/scripts/qtractor-seq-stub.c"
export HOME=$OUT/home XDG_RUNTIME_DIR=$OUT/run JACK_DEFAULT_SERVER=plomir-$check_name-$$
session=$OUT/session

jack_pid=
qtractor_pid=
rec_pid=
# end PID...: SIGTERM, and SIGKILL for any still there 10 s later (Qtractor
# answers SIGTERM through its event loop, which a dialog can hold up).
end() {
    local pid left
    kill "$@" 2>/dev/null || true
    for _ in $(seq 50); do
        left=
        for pid; do kill -0 "$pid" 2>/dev/null && left=1; done
        [[ -n $left ]] || break
        sleep 0.2
    done
    kill -KILL "$@" 2>/dev/null || true
    for pid; do wait "$pid" 2>/dev/null || true; done
}
cleanup() {
    local pids=($rec_pid $qtractor_pid $jack_pid)
    ((${#pids[@]} == 0)) || end "${pids[@]}"
}
trap cleanup EXIT

# wait_for WHAT SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
    local what=$1 limit=$2 deadline=$((SECONDS + $2))
    shift 2
    until "$@"; do
        if [[ -n $qtractor_pid ]] && ! kill -0 "$qtractor_pid" 2>/dev/null; then
            fail "Qtractor ended while waiting for $what: $(tail -5 "$OUT/qtractor.log")"
        fi
        ((SECONDS < deadline)) || fail "no $what within $limit s"
        sleep 0.2
    done
}

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$OUT/jackd.log" 2>&1 &
jack_pid=$!
wait_for "JACK server" 10 eval "jack_lsp >/dev/null 2>&1"

sox -n -r 48000 -c 2 -b 16 "$session/in.wav" synth 2 pluck 220 pluck 330 gain -6

write_session() {
    cat >"$session/plomir.qtr" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="plomir">
 <properties><sample-rate>48000</sample-rate><tempo>120</tempo><ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <devices><audio-engine><audio-bus name="Master" mode="duplex"><monitor>false</monitor><channels>2</channels>
  <auto-connect>false</auto-connect></audio-bus></audio-engine></devices>
 <tracks>
  <track name="Audio 1" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>false</mute><solo>false</solo><record>false</record><monitor>false</monitor><gain>1</gain>
    <panning>0</panning></state>
   <clips><clip name="in"><properties><name>in</name><start>0</start><offset>0</offset><length>96000</length>
    <gain>1</gain><panning>0</panning><mute>false</mute></properties>
    <audio-clip><filename>in.wav</filename></audio-clip></clip></clips>
   <plugins>
    $1
   </plugins>
  </track>
 </tracks>
</session>
XML
}

qtractor_ports() { [[ $'\n'$(jack_lsp 2>/dev/null)$'\n' == *$'\nQtractor:Master/out_2\n'* ]]; }
start_qtractor() {
    (cd "$session" && LD_PRELOAD=$OUT/seq-stub.so exec qtractor plomir.qtr >>"$OUT/qtractor.log" 2>&1) &
    qtractor_pid=$!
    wait_for "JACK ports of Qtractor's master bus" 40 qtractor_ports
}
stop_qtractor() {
    local pid=$qtractor_pid
    qtractor_pid=
    end "$pid"
}

editor=
editor_window() {
    editor=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "PLOMIR": ().*/\1/p' | head -1)
    [[ -n $editor ]]
}
# shows PNG: the editor's window holds exactly the pixels of PNG.
shows() {
    import -window "$editor" "$OUT/editor.png" 2>/dev/null &&
        [[ $(compare -metric AE "$OUT/editor.png" "$1" null: 2>&1) == 0 ]]
}
main_window() { [[ -n $(xdotool search --name 'plomir\.qtr' 2>/dev/null || true) ]]; }
# open_editor: a double click on the plug-in in the track's plug-in list (Qtractor
# reopens no editor with a session).
open_editor() {
    wait_for "main window of Qtractor" 15 main_window
    sleep 1
    ! editor_window || fail "an editor was open before the double click"
    local main
    main=$(xdotool search --name 'plomir\.qtr' 2>/dev/null | head -1 || true)
    xdotool mousemove --window "$main" 178 180 click --repeat 2 --delay 80 1
    wait_for "PLOMIR editor after a double click on the plug-in list" 15 editor_window
}
# save_session: SIGUSR1, then the session file rewritten and complete.
save_session() {
    local before
    before=$(stat -c %.9Y "$session/plomir.qtr")
    kill -USR1 "$qtractor_pid"
    saved() {
        [[ $(stat -c %.9Y "$session/plomir.qtr") != "$before" ]] && [[ $(tail -c 12 "$session/plomir.qtr") == *"</session>"* ]]
    }
    wait_for "session saved on SIGUSR1" 15 saved
    sleep 0.5
}
