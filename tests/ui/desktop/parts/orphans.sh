# Parts of the desktop test: what comes back to torvik as an orphan. A server's daemon that started
# with a clean environment, and so carries no mark of torvik's, is ended all the same: once its
# check is over, at the quit, and by the next start after torvik was killed. What torvik opens for
# the user is never ended, not even at the quit.

# One server of the drops-the-mark fixture (tests/fixtures/servers): it double-forks a daemon into
# a session of its own with a clean environment (sleep 100003, ignoring SIGTERM), then writes its
# own pid and the daemon's, one a line, into ready.<its pid> of $orphans_ready; with "exits" it
# then exits with 3, else it waits (sleep 100004, ignoring SIGTERM too).
orphans_home="$work/orphans-home"
orphans_ready="$work/orphans-ready"
write_dropping_server() {
  mkdir -p "$orphans_home/.config/torvik" "$orphans_home/.cursor" "$orphans_ready"
  echo '{"welcomeShown": {"bool": true}}' >"$orphans_home/.config/torvik/com.torvik.app.json"
  cat >"$orphans_home/.cursor/mcp.json" <<JSON
{"mcpServers": {"drops-the-mark": {"command": "$fixtures/servers/drops-the-mark.sh", "args": ["$orphans_ready", "$1"]}}}
JSON
}
dropping_ready() {
  local file
  for file in "$orphans_ready"/ready.*; do
    [[ $file == *.tmp ]] || [ ! -e "$file" ] || return 0
  done
  return 1
}
# The state and start time (clock ticks since boot) of a process; nothing when it is gone.
orphans_state_and_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo "$1 ${20:-}"
}
# What every ready server reported, one "pid start role" a line (role: server or daemon), into
# $work/orphans-reported.
record_dropping() {
  local file pid state started role
  : >"$work/orphans-reported"
  for file in "$orphans_ready"/ready.*; do
    [[ $file != *.tmp ]] && [ -e "$file" ] || continue
    for role in server daemon; do
      read -r pid
      state= started=
      read -r state started < <(orphans_state_and_start "$pid") || true
      echo "$pid ${started:-gone} $role" >>"$work/orphans-reported"
    done <"$file"
  done
}
# How many of the reported processes (of that role, or any) still run as the processes they were.
dropping_alive() {
  local role=${1:-} pid started kind state now count=0
  while read -r pid started kind; do
    [ -z "$role" ] || [ "$kind" = "$role" ] || continue
    state= now=
    read -r state now < <(orphans_state_and_start "$pid") || true
    if [ "${state:-Z}" != Z ] && [ "${now:-}" = "$started" ]; then
      count=$((count + 1))
    fi
  done <"$work/orphans-reported"
  echo "$count"
}
no_dropping_alive() { [ "$(dropping_alive)" -eq 0 ]; }
no_dropping_server_alive() { [ "$(dropping_alive server)" -eq 0 ]; }
no_dropping_daemon_alive() { [ "$(dropping_alive daemon)" -eq 0 ]; }
# A part that failed leaves none of what it saw reported running either.
end_dropping_leftovers() {
  local pid started kind state now
  [ -e "$work/orphans-reported" ] || return 0
  while read -r pid started kind; do
    state= now=
    read -r state now < <(orphans_state_and_start "$pid") || true
    [ "${now:-}" != "$started" ] || kill -KILL "$pid" 2>/dev/null || true
  done <"$work/orphans-reported"
}
# torvik's record of children names the reported daemon among the orphans it took in.
record_names_daemon() {
  local daemon
  daemon=$(awk '$3 == "daemon" {print $1}' "$work/orphans-reported")
  tr -d ' \n' <"$orphans_home/.local/share/torvik/children.json" 2>/dev/null |
    grep -qE "\"adopted\":\[[^]]*\"pid\":$daemon,"
}
orphans_torvik_ended() {
  case $(ps -o stat= -p "$torvik_pid") in
  '' | Z*) return 0 ;;
  esac
  return 1
}

# dropped_mark_check: a server whose daemon carries no mark fails its check (it exits); the daemon
# is ended as the check is over, while torvik runs on; the quit leaves nothing.
part_dropped_mark_check() {
  trap 'end_dropping_leftovers; cleanup' EXIT
  start_display
  write_dropping_server exits
  run_torvik "$orphans_home"
  wait_for "the server to start its daemon" dropping_ready
  record_dropping
  wait_for "the daemon to end once its server's check is over" no_dropping_daemon_alive
  ! orphans_torvik_ended || fail "torvik ended"
  stop_torvik
  # Every server it started, a later check's too, and every daemon of theirs.
  record_dropping
  no_dropping_alive || fail "left running: $(cat "$work/orphans-reported")"
}

# dropped_mark_killed: torvik is killed outright while it checks a server whose daemon carries no
# mark, once its record of children names the daemon: the kernel ends the server, the daemon stays
# until the next start ends it; that one's quit ends the next server's daemon too.
part_dropped_mark_killed() {
  trap 'end_dropping_leftovers; cleanup' EXIT
  start_display
  write_dropping_server waits
  run_torvik "$orphans_home"
  wait_for "the server to start its daemon" dropping_ready
  record_dropping
  [ "$(dropping_alive)" -eq 2 ] || fail "the server and its daemon are not both running: $(cat "$work/orphans-reported")"
  wait_for "torvik's record to name the daemon" record_names_daemon
  kill -KILL "$torvik_pid"
  wait "$torvik_pid" 2>/dev/null || true
  wait_for "the kernel to end the server with torvik" no_dropping_server_alive
  [ "$(dropping_alive daemon)" -eq 1 ] || fail "the daemon did not outlive the kill"

  rm -f "$orphans_ready"/*
  run_torvik "$orphans_home"
  wait_for "the next start to end the daemon the killed torvik left" no_dropping_alive
  wait_for "the server to start its daemon again" dropping_ready
  record_dropping
  stop_torvik
  wait_for "the quit to end the server and its daemon" no_dropping_alive
  record_dropping
  no_dropping_alive || fail "left running: $(cat "$work/orphans-reported")"
}

# opened_for_user: "Show in File Manager" on a card's config row, where no file manager serves the
# session bus, runs xdg-open (the part's own), whose "file manager" double-forks into a session of
# its own, and another that clears its environment in xdg-open's session: both outlive torvik's
# quit.
opened_bin="$work/opened-bin"
# The part's "file managers" end with it, however it ends.
end_opened() {
  local file
  for file in "$opened_bin"/manager.kept "$opened_bin"/manager.clean; do
    [ ! -s "$file" ] || kill -KILL "$(cat "$file")" 2>/dev/null || true
  done
}
part_opened_for_user() {
  local home="$work/opened-home" bin=$opened_bin role pid started state now
  trap 'end_opened; cleanup' EXIT
  start_display
  need_a11y_bus
  mkdir -p "$home/.config/torvik" "$home/.cursor" "$bin"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  cat >"$home/.cursor/mcp.json" <<JSON
{"mcpServers": {"files": {"command": "$fixtures/servers/healthy.sh"}}}
JSON
  cat >"$bin/xdg-open" <<'SCRIPT'
#!/bin/sh
dir=$(dirname "$0")
(setsid sh -c 'echo $$ >"$1/manager.kept.tmp"; mv "$1/manager.kept.tmp" "$1/manager.kept"; exec sleep 100006' sh "$dir" \
  </dev/null >/dev/null 2>&1 &)
(env -i /bin/sh -c 'echo $$ >"$1/manager.clean.tmp"; mv "$1/manager.clean.tmp" "$1/manager.clean"; exec /bin/sleep 100007' \
  sh "$dir" </dev/null >/dev/null 2>&1 &)
SCRIPT
  chmod +x "$bin/xdg-open"
  PATH="$bin:$PATH" run_torvik_read "$home"
  wait_for "the panel to open without a tray" panel_geometry
  wait_for "the Servers tab" "$a11y" where Servers
  click_named Servers
  wait_for "the server's row" "$a11y" where 'files,*'
  click_named 'files,*'
  wait_for "the card to open" card_window
  wait_for "the card's Cursor row" "$a11y" where 'Cursor, *'
  "$a11y" press 'Cursor, *' || fail "the Cursor row took no action"
  wait_for "the file manager to start" test -s "$bin/manager.kept" -a -s "$bin/manager.clean"
  : >"$work/opened"
  for role in kept clean; do
    pid=$(cat "$bin/manager.$role")
    read -r state started < <(orphans_state_and_start "$pid") || true
    [ -n "${started:-}" ] || fail "the $role file manager is not running"
    echo "$pid $started" >>"$work/opened"
  done
  stop_torvik
  while read -r pid started; do
    state= now=
    read -r state now < <(orphans_state_and_start "$pid") || true
    [ "${state:-Z}" != Z ] && [ "${now:-}" = "$started" ] || fail "torvik's quit ended what it opened for the user ($pid)"
  done <"$work/opened"
}
