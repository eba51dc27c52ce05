# Parts of the desktop test: nothing a server torvik checks has started, nor what the login
# profile starts as torvik reads its environment, outlives torvik, however torvik ends: its X
# display or its Wayland compositor gone, a second SIGTERM during its quit, SIGHUP as its terminal
# closes, a quit while it reads the login environment, or killed outright (then its next start
# ends what was left, and says so). And a record of children written by hand ends nothing that
# does not carry torvik's mark.

# Servers of the stays-behind fixture (tests/fixtures/servers), which never answer, so that their
# check stays in flight. Each ignores SIGTERM, keeps a child that ignores it too (sleep 100001)
# and double-forks a daemon into a session of its own (sleep 100002); once all three are there it
# writes their pids, one a line, into ready.<its pid> of $children_ready.
# The login profile torvik's capture of the login environment runs starts an agent into the
# environment (ssh-agent, which goes into a session of its own) and leaves a program in the
# background (sleep 100003), and writes their pids into profile.<its pid>. Where the part asks for
# it ($children_ready/hold-profile), it then waits (sleep 100004), as a profile asking for
# something would.
children_home="$work/children-home"
children_ready="$work/children-ready"
write_staying_servers() {
  local count=${1:-2} server="$fixtures/servers/stays-behind.sh" i entries=
  mkdir -p "$children_home/.config/torvik" "$children_home/.cursor" "$children_ready"
  echo '{"welcomeShown": {"bool": true}}' >"$children_home/.config/torvik/com.torvik.app.json"
  for ((i = 1; i <= count; i++)); do
    entries+="${entries:+,}
  \"stays-$i\": {\"command\": \"$server\", \"args\": [\"$children_ready\", \"$i\"]}"
  done
  printf '{"mcpServers": {%s}}\n' "$entries" >"$children_home/.cursor/mcp.json"
  # Read by bash and by sh as login shells, whichever the account has.
  cat >"$children_home/.profile" <<PROFILE
eval "\$(TMPDIR="\$HOME" ssh-agent -s)" >/dev/null
sleep 100003 &
printf '%s\n' "\$SSH_AGENT_PID" "\$!" >"$children_ready/profile.\$\$"
if [ -e "$children_ready/hold-profile" ]; then
  : >"$children_ready/profile-holds"
  sleep 100004
fi
PROFILE
}
ready_files() {
  local file
  for file in "$children_ready"/ready.*; do
    [[ $file == *.tmp ]] || [ ! -e "$file" ] || echo "$file"
  done
}
servers_ready() { [ "$(ready_files | wc -l)" -ge "${1:-2}" ]; }
profile_ran() { compgen -G "$children_ready/profile.*" >/dev/null; }
# The state and start time (in clock ticks since boot) of a process, from /proc/<pid>/stat.
state_and_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo "$1 ${20:-}"
}
# What the servers that are ready reported, one "pid start role" a line (role: server, child or
# daemon), into $work/reported.
record_reported() {
  local file pid state started role
  : >"$work/reported"
  for file in $(ready_files); do
    for role in server child daemon; do
      read -r pid
      state= started=
      read -r state started < <(state_and_start "$pid") || true
      echo "$pid ${started:-gone} $role" >>"$work/reported"
    done <"$file"
  done
}
# How many of the reported processes (of that role, or any) are still the processes they were,
# alive: not gone, not a zombie.
reported_alive() {
  local role=${1:-} pid started kind state now count=0
  while read -r pid started kind; do
    [ -z "$role" ] || [ "$kind" = "$role" ] || continue
    state= now=
    read -r state now < <(state_and_start "$pid") || true
    if [ "${state:-Z}" != Z ] && [ "${now:-}" = "$started" ]; then
      count=$((count + 1))
    fi
  done <"$work/reported"
  echo "$count"
}
none_reported_alive() { [ "$(reported_alive)" -eq 0 ]; }
no_server_alive() { [ "$(reported_alive server)" -eq 0 ]; }
# Any process of this part that the fixture or the profile started, however it was reported: the
# servers, their children and daemons, the profile's agent and programs all carry the part's
# folder in their environment. That way (pattern), or any.
fixture_processes_left() {
  local only=${1:-} environ pid command
  # One grep reads every environment, however many processes the machine runs.
  for environ in $(grep -lzxF "TORVIK_DESKTOP_PART_WORK=$work" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || continue
    case $command in
    *stays-behind.sh* | 'sleep 100001 ' | 'sleep 100002 ' | 'ssh-agent -s ' | 'sleep 100003 ' | 'sleep 100004 ')
      # shellcheck disable=SC2254
      case $command in ${only:-*}) ;; *) continue ;; esac
      [ "$(state_and_start "$pid" | cut -d' ' -f1)" = Z ] || echo "$pid $command"
      ;;
    esac
  done
}
nothing_of_the_fixture_left() { [ -z "$(fixture_processes_left)" ]; }
nothing_of_the_profile_left() { [ -z "$(fixture_processes_left 'ssh-agent*')$(fixture_processes_left 'sleep 10000[34]*')" ]; }
# A part that failed leaves none of them running either.
end_fixture_leftovers() {
  local pid rest
  fixture_processes_left | while read -r pid rest; do
    kill -KILL "$pid" 2>/dev/null || true
  done
}
# torvik has ended (gone, or a zombie not yet waited for).
torvik_ended() {
  case $(ps -o stat= -p "$torvik_pid") in
  '' | Z*) return 0 ;;
  esac
  return 1
}
# Waits for torvik to end; sets torvik_exit to the status it ended with.
await_torvik_end() {
  torvik_exit=0
  wait_for "torvik to end" torvik_ended
  wait "$torvik_pid" || torvik_exit=$?
}

# A headless Wayland compositor of the part's own (as torvik-wayland-test starts one), torvik its
# only client; sets weston_pid.
start_compositor() {
  need_programs weston
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 --socket=torvik-children \
    --idle-time=0 >"$work/weston.log" 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  wait_for "the compositor's socket" test -S "$XDG_RUNTIME_DIR/torvik-children"
  unset DISPLAY
  export WAYLAND_DISPLAY=torvik-children QT_QPA_PLATFORM=wayland QT_QUICK_BACKEND=software
}

# The part's display (an X display, or the compositor with "wayland"), torvik over that many
# servers (two unless given), its capture of the login environment done, and the check in flight:
# every process the servers reported is running, and nothing the profile started is left.
check_staying_servers() {
  local count=${1:-2} display=${2:-x11} ready=${1:-2}
  trap 'end_fixture_leftovers; cleanup' EXIT
  need_programs ssh-agent
  if [ "$display" = wayland ]; then start_compositor; else start_display; fi
  write_staying_servers "$count"
  run_torvik "$children_home"
  # Six servers are checked at a time; the others wait their turn.
  ((ready <= 6)) || ready=6
  wait_for "the servers to start and be ready" servers_ready "$ready"
  record_reported
  [ "$(reported_alive)" -eq $((3 * ready)) ] ||
    fail "the servers were not all running under the check: $(cat "$work/reported")"
  # The check begins once the login environment has been read, and what the profile started
  # was ended right after it.
  profile_ran || fail "the login profile did not run"
  nothing_of_the_profile_left || fail "the login profile's programs were left running: $(fixture_processes_left)"
}
# After torvik ended: none of the reported processes, nothing of the fixture at all (a server
# started after torvik began to end, a child of it, the profile's programs).
nothing_left_after() {
  wait_for "nothing the servers started to be left $1" none_reported_alive
  nothing_of_the_fixture_left || fail "left running $1: $(fixture_processes_left)"
}

# display_gone: the display goes away (its X server ends, as at the end of a session) while torvik
# checks eight servers, six at a time: torvik ends with the X server, no server starts as it ends
# (the two waiting ones would, as the first six are stopped), and no server, nor a child or a
# daemon of theirs, is left running.
part_display_gone() {
  check_staying_servers 8
  kill "$xvfb_pid"
  await_torvik_end
  [ "$torvik_exit" -eq 1 ] || fail "torvik ended with status $torvik_exit when its display went"
  grep -qF 'The X11 connection broke' "$work/torvik.log" || fail "torvik did not say that its display went"
  nothing_left_after "once the display went"
  # Qt's own words as the display went are no fault of the views.
  sed -i '/The X11 connection broke/d' "$work/torvik.log"
}

# compositor_gone: the Wayland compositor goes away while torvik checks eight servers. Qt's Wayland
# client notices on two threads; torvik says so once, ends only once every child is stopped, and
# nothing of the servers is left.
part_compositor_gone() {
  check_staying_servers 8 wayland
  kill "$weston_pid"
  await_torvik_end
  [ "$torvik_exit" -eq 1 ] || fail "torvik ended with status $torvik_exit when its compositor went"
  [ "$(grep -cF 'The Wayland connection broke' "$work/torvik.log")" -eq 1 ] ||
    fail "torvik did not say once that its compositor went: $(grep -F Wayland "$work/torvik.log")"
  nothing_left_after "once the compositor went"
  sed -i '/The Wayland connection broke/d' "$work/torvik.log"
}

# Whether any of the reported servers is gone or ended (a zombie): looked at without a pause, so
# that the look comes while the rest of the teardown still runs.
a_server_ended() {
  local pid started kind state
  while read -r pid started kind; do
    [ "$kind" = server ] || continue
    state=
    read -r state _ < <(state_and_start "$pid") || true
    [ "${state:-Z}" != Z ] || return 0
  done <"$work/reported"
  return 1
}
# second_term: a second SIGTERM comes while torvik quits from the first (an impatient session),
# once its teardown has ended the first of six servers in flight: torvik ends only once that
# teardown is done, and nothing of the servers is left.
part_second_term() {
  local until
  check_staying_servers 6
  kill -TERM "$torvik_pid"
  until=$((10#${EPOCHREALTIME//[!0-9]/} + 90000000))
  until a_server_ended; do
    ((10#${EPOCHREALTIME//[!0-9]/} < until)) || fail "timed out waiting for: the quit to end a server"
  done
  kill -TERM "$torvik_pid" 2>/dev/null || true
  await_torvik_end
  case $torvik_exit in 0 | 143) ;; *) fail "torvik ended with status $torvik_exit on two SIGTERMs" ;; esac
  nothing_left_after "after two SIGTERMs"
}

# hangup: the terminal torvik was started from closes (SIGHUP): torvik quits as on SIGTERM, and
# nothing of the servers is left.
part_hangup() {
  check_staying_servers
  kill -HUP "$torvik_pid"
  await_torvik_end
  [ "$torvik_exit" -eq 0 ] || fail "torvik did not quit on SIGHUP: status $torvik_exit"
  nothing_left_after "after SIGHUP"
}

# capture_quit: SIGTERM comes while torvik reads the login environment and the profile still runs:
# torvik does not wait for the capture's time limit (5 s) to quit, and nothing the profile started
# is left.
part_capture_quit() {
  local sent took
  trap 'end_fixture_leftovers; cleanup' EXIT
  need_programs ssh-agent
  start_display
  write_staying_servers
  : >"$children_ready/hold-profile"
  run_torvik "$children_home"
  wait_for "the login profile to run and wait" test -e "$children_ready/profile-holds"
  sent=$((10#${EPOCHREALTIME//[!0-9]/}))
  kill -TERM "$torvik_pid"
  await_torvik_end
  took=$((10#${EPOCHREALTIME//[!0-9]/} - sent))
  [ "$torvik_exit" -eq 0 ] || fail "torvik did not quit during the capture: status $torvik_exit"
  ((took < 4000000)) || fail "torvik took $((took / 1000)) ms to quit during the capture"
  [ -z "$(ready_files)" ] || fail "a server was checked: the capture had not held the check"
  wait_for "nothing the profile started to be left" nothing_of_the_profile_left
  nothing_of_the_fixture_left || fail "left running: $(fixture_processes_left)"
}

# killed_torvik: torvik is killed outright (SIGKILL, as the out-of-memory killer ends it) while it
# checks the two servers: the kernel ends the servers with it, and its next start ends what they
# left (their children and daemons) before it checks them again, with no record of them to go by,
# and says how many it ended and from which run; quitting that one leaves nothing.
part_killed_torvik() {
  local killed_pid
  check_staying_servers
  killed_pid=$torvik_pid
  kill -KILL "$torvik_pid"
  wait "$torvik_pid" 2>/dev/null || true
  wait_for "the kernel to end the servers with torvik" no_server_alive
  # What they started is still there: only torvik itself can end it.
  [ "$(reported_alive)" -eq 4 ] || fail "what the servers started did not outlive the kill: $(reported_alive)"

  # A record that names no children (one written as torvik ended) hides nothing.
  rm -f "$children_ready"/* "$children_home/.local/share/torvik/children.json"
  run_torvik "$children_home"
  wait_for "the next start to end what the killed torvik left" none_reported_alive
  grep -qE "^torvik: ended 4 processes that an earlier torvik left running \(pid $killed_pid, started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\)\.$" \
    "$work/torvik.log" || fail "the next start did not say what it ended: $(grep -F 'torvik:' "$work/torvik.log")"
  # It checks the servers again; its quit ends them and everything they started.
  wait_for "both servers to start again and be ready" servers_ready
  record_reported
  stop_torvik
  nothing_left_after "after the quit"
}

# forged_record: a record of children written by hand names a process that torvik never started,
# with its right start time and this boot, and a dead torvik as its parent, as a child and (the
# member of its group) as an orphan taken in: the next start ends neither it nor its group, and says
# nothing of it.
stranger= member=
part_forged_record() {
  local started member_started gone boot
  trap 'kill -KILL $stranger $member 2>/dev/null; cleanup' EXIT
  start_display
  mkdir -p "$children_home/.config/torvik" "$children_home/.local/share/torvik"
  echo '{"welcomeShown": {"bool": true}}' >"$children_home/.config/torvik/com.torvik.app.json"
  # A process in a group of its own with a member: the whole group was once killed.
  setsid sh -c 'sleep 100006 & echo $! >"$1"; exec sleep 100005' sh "$work/member" &
  stranger=$!
  pids+=($stranger)
  wait_for "the stranger's group" test -s "$work/member"
  member=$(cat "$work/member")
  read -r _ started < <(state_and_start "$stranger")
  read -r _ member_started < <(state_and_start "$member")
  sh -c 'exit 0' &
  gone=$!
  wait "$gone"
  boot=$(cat /proc/sys/kernel/random/boot_id)
  cat >"$children_home/.local/share/torvik/children.json" <<JSON
{"adopted": [{"pid": $member, "started": $member_started}], "boot": "$boot",
 "children": [{"mark": "$gone-1-1", "pid": $stranger, "started": $started}],
 "parent": {"pid": $gone, "started": 1}}
JSON
  run_torvik "$children_home"
  wait_for "torvik to say where it runs" test -s "$work/torvik.out"
  kill -0 "$stranger" || fail "the process the record named was ended"
  kill -0 "$member" || fail "the group of the process the record named was ended"
  ! grep -F 'torvik: ended' "$work/torvik.log" || fail "torvik said it ended something"
  stop_torvik
}
