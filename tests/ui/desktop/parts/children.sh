# Parts of the desktop test: nothing a server torvik checks has started outlives torvik, however
# torvik ends: its display gone, or killed outright.

# Two servers of the stays-behind fixture (tests/fixtures/servers), which never answer, so that
# their check stays in flight. Each ignores SIGTERM, keeps a child that ignores it too
# (sleep 100001) and double-forks a daemon into a session of its own (sleep 100002); once all
# three are there it writes their pids, one a line, into ready.<its pid> of $children_ready.
children_home="$work/children-home"
children_ready="$work/children-ready"
write_staying_servers() {
  local server="$fixtures/servers/stays-behind.sh"
  mkdir -p "$children_home/.config/torvik" "$children_home/.cursor" "$children_ready"
  echo '{"welcomeShown": {"bool": true}}' >"$children_home/.config/torvik/com.torvik.app.json"
  cat >"$children_home/.cursor/mcp.json" <<JSON
{"mcpServers": {
  "stays-one": {"command": "$server", "args": ["$children_ready", "one"]},
  "stays-two": {"command": "$server", "args": ["$children_ready", "two"]}}}
JSON
}
ready_files() {
  local file
  for file in "$children_ready"/ready.*; do
    [[ $file == *.tmp ]] || [ ! -e "$file" ] || echo "$file"
  done
}
servers_ready() { [ "$(ready_files | wc -l)" -ge 2 ]; }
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
# Any process of this part that the fixture started, however it was reported: the servers, their
# children and their daemons all carry the part's folder in their environment.
fixture_processes_left() {
  local environ pid command
  # One grep reads every environment, however many processes the machine runs.
  for environ in $(grep -lzxF "TORVIK_DESKTOP_PART_WORK=$work" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || continue
    case $command in
    *stays-behind.sh* | 'sleep 100001 ' | 'sleep 100002 ')
      [ "$(state_and_start "$pid" | cut -d' ' -f1)" = Z ] || echo "$pid $command"
      ;;
    esac
  done
}
nothing_of_the_fixture_left() { [ -z "$(fixture_processes_left)" ]; }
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

# The part's display, torvik over the two servers, and their check in flight: every process they
# reported is running.
check_staying_servers() {
  trap 'end_fixture_leftovers; cleanup' EXIT
  start_display
  write_staying_servers
  run_torvik "$children_home"
  wait_for "both servers to start and be ready" servers_ready
  record_reported
  [ "$(reported_alive)" -eq 6 ] || fail "the servers were not all running under the check: $(cat "$work/reported")"
}

# display_gone: the display goes away (its X server ends, as at the end of a session) while torvik
# checks the two servers: torvik ends with the X server, and neither server, nor a child or a
# daemon of theirs, is left running.
part_display_gone() {
  local status=0
  check_staying_servers
  kill "$xvfb_pid"
  wait_for "torvik to end with its display" torvik_ended
  wait "$torvik_pid" || status=$?
  [ "$status" -eq 1 ] || fail "torvik ended with status $status when its display went"
  grep -qF 'The X11 connection broke' "$work/torvik.log" || fail "torvik did not say that its display went"
  wait_for "nothing the servers started to be left" none_reported_alive
  nothing_of_the_fixture_left || fail "left running: $(fixture_processes_left)"
  # Qt's own words as the display went are no fault of the views.
  sed -i '/The X11 connection broke/d' "$work/torvik.log"
}

# killed_torvik: torvik is killed outright (SIGKILL, as the out-of-memory killer ends it) while it
# checks the two servers: the kernel ends the servers with it, and its next start ends what they
# left (their children and daemons) before it checks them again; quitting that one leaves nothing.
part_killed_torvik() {
  check_staying_servers
  kill -KILL "$torvik_pid"
  wait "$torvik_pid" 2>/dev/null || true
  wait_for "the kernel to end the servers with torvik" no_server_alive
  # What they started is still there: only torvik itself can end it.
  [ "$(reported_alive)" -eq 4 ] || fail "what the servers started did not outlive the kill: $(reported_alive)"

  rm -f "$children_ready"/*
  run_torvik "$children_home"
  wait_for "the next start to end what the killed torvik left" none_reported_alive
  # It checks the servers again; its quit ends them and everything they started.
  wait_for "both servers to start again and be ready" servers_ready
  record_reported
  stop_torvik
  wait_for "nothing the servers started to be left after the quit" none_reported_alive
  nothing_of_the_fixture_left || fail "left running: $(fixture_processes_left)"
}
