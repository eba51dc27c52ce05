# Sourced by the desktop tests: a part's own session (temporary home, session bus, X display), the
# hosts it starts as it needs them (tray host, window manager, notification server, portal, a
# listening screen reader), the waits, and the check of torvik's log. Every part runs alone in it,
# so that no leftover of another part can reach it.

# The same in every locale: a decimal comma would change what the shell's clock reads, and what the
# tools and torvik itself print.
export LC_ALL=C.UTF-8

# Runs the calling script again under dbus-run-session in a temporary home, and exits with its
# status once the session has ended. In the run under the session it returns at once.
# Nothing of the tools a part starts may reach the real home folder: neither they nor the services
# the session bus starts for them (the accessibility bus, settings daemons). The XDG folders that
# name a user's own place are unset, so that they follow HOME: the temporary home for the tools,
# and each torvik's own home where a part starts it in one (its autostart entries, its agents'
# folders).
in_own_session() {
  [ -z "${TORVIK_DESKTOP_PART_WORK:-}" ] || return 0
  TORVIK_DESKTOP_PART_WORK=$(mktemp -d)
  export TORVIK_DESKTOP_PART_WORK
  export HOME="$TORVIK_DESKTOP_PART_WORK/home"
  unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
  mkdir -p "$HOME"
  local status=0
  dbus-run-session -- "$@" || status=$?
  rm -rf "$TORVIK_DESKTOP_PART_WORK"
  exit "$status"
}

# The folder made before the session bus started; removed once it has ended.
work=${TORVIK_DESKTOP_PART_WORK:-}
pids=()
# Stops what the part started and has not yet waited for. A process the part waited for earlier
# (a stopped torvik, a tray host started again) is skipped: on a busy machine its number may
# already belong to another part's process, such as its X server.
cleanup() {
  local running pid
  running=" $(jobs -p | tr '\n' ' ') "
  for pid in "${pids[@]}"; do
    [[ $running == *" $pid "* ]] && kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    [[ $running == *" $pid "* ]] && wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

# --- a part that could not check never passes --------------------------------------------------
# A program that is not there fails the part, wherever the shell looks for it: the shell runs this
# in a process of its own, which tells the part's shell.
command_not_found_handle() {
  echo "no such program: $1" >&2
  kill -USR1 $$ 2>/dev/null
  return 127
}
trap 'fail "a program the part runs is not installed (scripts/install-deps installs them)"' USR1
# Programs the parts run inside sh -c, where a missing one can read as a condition that holds.
need_programs() {
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || fail "no such program: $program (scripts/install-deps installs it)"
  done
}
# The programs the test was handed, each an executable file.
need_executables() {
  local program
  for program in "$@"; do
    [ -f "$program" ] && [ -x "$program" ] || fail "no such program: $program"
  done
}
# An error of the shell's own (an arithmetic error) abandons the whole command it is in, the
# part's, without a failing status, and the script goes on with the next. So the part and its
# checks run as one command that sets part_ended=1 last, and part_reached_its_end, the command
# after it, fails the part where that was not reached.
part_ended=
part_reached_its_end() {
  [ -n "$part_ended" ] || fail "the part stopped on an error of its own (see above)"
}

fail() {
  echo "FAIL: $*" >&2
  local log
  for log in torvik weston openbox trayer; do
    if [ -s "$work/$log.log" ]; then
      echo "--- the last lines of $log.log:" >&2
      tail -n 30 "$work/$log.log" >&2
    fi
  done
  exit 1
}

# Every warning Qt or QML prints into torvik's log (torvik-widgets writes there too) fails the test:
# layout and polish loops, binding loops, script errors, unknown properties, anchors inside
# positioners and the like. Each message carries its type; the few that are Qt's own fault are
# named one by one, with the reason.
export QT_MESSAGE_PATTERN='[%{type}] %{if-category}%{category}: %{endif}%{message}'
qt_own_faults=(
  # Under a listening screen reader Qt's bridge hands each key to the accessibility registry first
  # and waits half a second for its answer; on a loaded machine the answer comes later, and Qt says
  # so and delivers the key itself. No key is lost, and nothing of torvik's views is at fault.
  '[warning] QSpiApplication::keyEventError  "org.freedesktop.DBus.Error.NoReply" "Did not receive a reply. Possible causes include: the remote application did not send a reply, the message bus security policy blocked the reply, the reply timeout expired, or the network connection was broken."'
)
check_log() {
  local found
  found=$(grep -E '^\[(warning|critical|fatal)\] ' "$work/torvik.log" 2>/dev/null |
    grep -vxF -f <(printf '%s\n' "${qt_own_faults[@]}") | sort -u | head -n 20) || true
  [ -z "$found" ] || fail "Qt warned about the views:
$found"
}

# Whether a condition comes true within a number of seconds on the clock, looked at every 0.1 s.
# A look that takes long (reading a busy torvik's accessibility tree) is followed by a pause as
# long, so that the looks never take more than half of a loaded machine's time from what they wait
# for. The clock is read in microseconds, whatever separates the seconds from their fraction.
holds_within() {
  local seconds=$1 until began took pause status
  shift
  until=$((10#${EPOCHREALTIME//[!0-9]/} + seconds * 1000000))
  while :; do
    began=$((10#${EPOCHREALTIME//[!0-9]/}))
    status=0
    "$@" >/dev/null 2>&1 || status=$?
    ((status != 0)) || return 0
    # 126 and 127: the look itself could not run (a program missing, or not a program).
    ((status < 126 || status > 127)) || fail "could not look whether $*: status $status"
    took=$((10#${EPOCHREALTIME//[!0-9]/} - began))
    ((10#${EPOCHREALTIME//[!0-9]/} < until)) || return 1
    ((took > 100000)) || took=100000
    printf -v pause '%d.%06d' $((took / 1000000)) $((took % 1000000))
    sleep "$pause"
  done
}
# Waits for a condition with a generous deadline (90 s): CI runs the parts beside the sanitizer
# build and the fuzzers.
wait_for() {
  local what=$1
  shift
  holds_within 90 "$@" || fail "timed out waiting for: $what"
}

# A virtual X display of that size (1280x800 unless given) for the part; sets DISPLAY. Xvfb picks
# a free display and writes its number. It never resets: by default an X server starts over when
# its last client leaves (here the check that it answers, or the accessibility bus's launcher),
# and a client that connects while it does so is dropped, as torvik was once on a loaded machine. Where the part runs under a screen reader, it starts
# listening then, before any torvik starts.
start_display() {
  local size=${1:-1280x800} file="$work/display-${1:-1280x800}"
  need_programs Xvfb xdpyinfo xdotool xprop xclip ps
  exec {display_fd}>"$file"
  Xvfb -displayfd "$display_fd" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  exec {display_fd}>&-
  wait_for "the X server" test -s "$file"
  export DISPLAY=":$(head -n1 "$file")"
  wait_for "the X server to answer" xdpyinfo
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  export QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  [ -z "${screen_reader:-}" ] || [ -n "$listener_pid" ] || start_listener
}

# trayer, a tray host, along that edge of the screen ("top", the default, at the right; or "right",
# in the middle), or at that place along it ("left", "center" or "right"). It can die at start on a
# loaded machine before its window maps: it is started again, up to three times, and what it said
# is kept. Sets tray_pid.
start_tray() {
  local edge=${1:-top} align=right attempt
  need_programs trayer
  [ "$edge" = top ] || align=center
  align=${2:-$align}
  for attempt in 1 2 3; do
    trayer --edge "$edge" --align "$align" --widthtype request --height 24 --SetDockType false \
      >>"$work/trayer.log" 2>&1 &
    tray_pid=$!
    pids+=($tray_pid)
    if holds_within 60 sh -c "xdotool search --class trayer || ! kill -0 $tray_pid"; then
      xdotool search --class trayer >/dev/null 2>&1 && return 0
    fi
    echo "the tray host did not show (attempt $attempt)" >&2
    kill "$tray_pid" 2>/dev/null || true
    wait "$tray_pid" 2>/dev/null || true
  done
  fail "the tray host did not start"
}
stop_tray() {
  kill "$tray_pid" 2>/dev/null || true
  wait "$tray_pid" 2>/dev/null || true
  wait_for "the tray host to go" sh -c '! xdotool search --class trayer'
}

# openbox on $DISPLAY, waited for until it manages the display; sets wm_pid. An openbox that ended
# before it took the display (as one can on a loaded machine) is started again, and its log is
# shown if none took it.
wm_manages() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]; }
start_openbox() {
  local try
  for try in 1 2 3; do
    openbox >>"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=($wm_pid)
    # Done when it manages the display, or when it has ended (gone, or a zombie not yet waited for).
    holds_within 60 sh -c "case \$(ps -o stat= -p $wm_pid) in ''|Z*) exit 0 ;; esac
      xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || break
    wm_manages && return 0
  done
  fail "timed out waiting for: openbox to manage the display"
}

# Whether anyone owns the notification service's name on the session bus. Asked of the bus itself:
# dunstctl, asked before a dunst took the name, would have the bus start another dunst of its own.
notification_server_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep 'boolean true' >/dev/null
}
notification_server_gone() { ! notification_server_owned; }
# dunst, a notification server that shows markup, so that an unescaped body would show as markup;
# sets dunst_pid.
start_dunst() {
  need_programs dunst dunstctl
  printf '[global]\n    markup = full\n' >"$work/dunstrc"
  dunst -config "$work/dunstrc" >/dev/null 2>&1 &
  dunst_pid=$!
  pids+=($dunst_pid)
  wait_for "the notification server" notification_server_owned
}
# dunst ends and starts again, as a desktop restarts it on a reload: its notifications go with it,
# and the new one numbers its own from 1 again.
restart_dunst() {
  kill "$dunst_pid" 2>/dev/null || true
  wait "$dunst_pid" 2>/dev/null || true
  wait_for "the notification server to leave" notification_server_gone
  start_dunst
}

# The desktop portal of the test, answering that colour scheme (1 is dark).
start_portal() {
  "$portal" "$1" &
  pids+=($!)
  wait_for "the portal" dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
    /org/freedesktop/portal/desktop org.freedesktop.portal.Settings.ReadOne \
    string:org.freedesktop.appearance string:color-scheme
}

# Qt offers its views to assistive technology once the session's accessibility bus is there.
need_a11y_bus() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
    fail "no accessibility bus (at-spi2-core)"
}

# --- a screen reader that listens from the start (the parts' --screen-reader runs) ---------------
# It turns the session's screen reader on, so that every torvik started after it offers its views,
# and registers its event listeners with the registry, so that torvik sends every event it has, as
# it does to Orca. Its log says what a screen reader heard, one event a line
# ("object:state-changed:expanded 1 push button|Claude Desktop", "focus: 0 list|Agent list",
# "object:state-changed:showing 1 notification|…"). heard_from_now marks where a step starts;
# expect_heard waits for a line of the step that matches the extended regular expression. Without
# the listener there is no log, and nothing is expected.
listener_pid=
start_listener() {
  need_a11y_bus
  "$a11y" listen "$work/a11y-events.log" >"$work/a11y-listen.out" 2>&1 &
  listener_pid=$!
  pids+=($listener_pid)
  wait_for "the screen reader's listeners" grep -qx listening "$work/a11y-listen.out"
}
a11y_mark=0
heard_from_now() {
  [ -n "$listener_pid" ] || return 0
  a11y_mark=$(wc -l <"$work/a11y-events.log")
}
heard_since_mark() { tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E "$1" >/dev/null; }
expect_heard() {
  [ -n "$listener_pid" ] || return 0
  holds_within 90 heard_since_mark "$1" ||
    fail "the screen reader did not hear $2; it heard: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | tail -n 40)"
}
# A focus move to the element of that role and name (an extended regular expression), as the
# bridge tells it (either way).
heard_focus() { echo "^(focus: -?[0-9]+|object:state-changed:focused 1) $1\$"; }
# The listener still listens, and heard the keyboard move at least once, in a part where a window
# of torvik's takes the keyboard (a part where none does sets keyboard_moves=).
keyboard_moves=1
listener_kept_listening() {
  [ -n "$listener_pid" ] || return 0
  kill -0 "$listener_pid" || fail "the screen reader stopped listening: $(cat "$work/a11y-listen.out")"
  [ -z "$keyboard_moves" ] || grep -q '^focus: ' "$work/a11y-events.log" ||
    fail "the screen reader heard no focus move"
}

# --- torvik itself --------------------------------------------------------------------------------
# Starts torvik in that home with those arguments; sets torvik_pid. Its standard output is the line
# that says where it is; Qt's words go to standard error, the log.
run_torvik() {
  local home=$1
  shift
  HOME="$home" "$torvik" "$@" >"$work/torvik.out" 2>>"$work/torvik.log" &
  torvik_pid=$!
  pids+=($torvik_pid)
}
# The same, offering its views to assistive technology whether or not a screen reader listens.
run_torvik_read() {
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 run_torvik "$@"
}
# torvik-mcp in that home, as an agent starts it: the answer to one tool call (a JSON object of
# its name and arguments) into the file.
helper_tool() {
  local home=$1 call=$2 out=$3
  printf '%s\n%s\n%s\n' \
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"desktop-test","version":"1"}}}' \
    '{"jsonrpc":"2.0","method":"notifications/initialized"}' \
    "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":$call}" |
    HOME="$home" timeout 60 "$helper" >"$out" 2>&1 || true
  grep -q '"id":2' "$out" || fail "torvik-mcp did not answer $call: $(cat "$out")"
}
# An agent asks through torvik-mcp in that home, with those arguments of torvik_ask (a JSON
# object); torvik-mcp's answer goes to the file. Fails unless torvik-mcp took the ask.
ask_through_helper() {
  helper_tool "$1" "{\"name\":\"torvik_ask\",\"arguments\":$2}" "$3"
  grep -q 'Asked' "$3" || fail "torvik-mcp did not take the ask $2: $(cat "$3")"
}
# Stops the running torvik as a session does, with SIGTERM; fails when it had ended before (a crash).
stop_torvik() {
  local status=0
  kill "$torvik_pid" 2>/dev/null || true
  wait "$torvik_pid" 2>/dev/null || status=$?
  case $status in
  0 | 143) ;;
  *) fail "torvik ended by itself, with status $status" ;;
  esac
}
