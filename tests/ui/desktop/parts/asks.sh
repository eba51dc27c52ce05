# Parts of the desktop test: a real torvik with a broken server, and an agent's ask filed through
# the real torvik-mcp, shown as a notification by dunst.

# A home whose one agent (Cursor) has one server that cannot start.
write_broken_home() {
  mkdir -p "$1/.cursor"
  cat >"$1/.cursor/mcp.json" <<JSON
{"mcpServers": {"gone": {"command": "$1/no-such-server"}}}
JSON
}
# An agent asks, through torvik-mcp in that home, to turn the broken server off, with a reason in
# markup; torvik-mcp answers.
ask_to_turn_off_gone() {
  local home=$1 out=$2
  HOME="$home" timeout 60 "$helper" >"$out" 2>&1 <<'ASK' || true
{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"desktop-test","version":"1"}}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"torvik_ask","arguments":{"action":"turn_off","server":"gone","reason":"<b>stop</b> & go"}}}
ASK
  grep -q '"id":2' "$out" || fail "torvik-mcp did not answer the ask: $(cat "$out")"
}

# broken_ask: in normal mode a broken server turns the tray icon to the broken badge, and torvik
# writes its status file; an ask filed through the real torvik-mcp shows as a notification in dunst
# with its body escaped, and invoking its action opens the panel, turned to the asked-about server.
# The first start's welcome, which opens the panel by itself, is closed first.
# Shots: tray-icon-broken.png, tray-panel-ask-light.png.
part_broken_ask() {
  local home="$work/normal-home" ix iy iw ih px py pw ph
  start_display
  start_tray
  start_dunst
  write_broken_home "$home"
  run_torvik "$home"
  wait_for "the tray icon in normal mode" icon_place
  wait_for "the broken badge on the tray icon" "$grab" "$work/icon.png" "$ix" "$iy" "$iw" "$ih" --expect-broken
  cp "$work/icon.png" "$shots/tray-icon-broken.png"
  wait_for "the status file" test -s "$home/.local/share/torvik/status.json"

  ask_to_turn_off_gone "$home" "$work/ask.out"
  wait_for "the ask's notification to show" sh -c '[ "$(dunstctl count displayed)" -ge 1 ]'
  close_welcome "the normal run"
  dunstctl action 0
  wait_for "the notification's action to open the panel" panel_geometry
  # The panel turns to the Servers tab, on the asked-about server, a moment after it opened: the
  # left segment of the light tab control is the darker one once it is selected.
  read -r px py pw ph < <(panel_geometry)
  wait_for "the panel to turn to the asked-about server" "$grab" "$work/ask.png" "$px" "$py" "$pw" "$ph" \
    --expect-darker 30 12 210 12
  wait_for "the panel's fade-in to end" panel_opaque
  "$grab" "$shots/tray-panel-ask-light.png"
  dunstctl close-all
  wait_for "the notification in the history" sh -c 'dunstctl history | grep -q stop'
  dunstctl history >"$work/history.json"
  # The reason reached the notification server escaped, so it shows as written, not as markup.
  grep -qF '&lt;b&gt;stop&lt;/b&gt; &amp; go' "$work/history.json" ||
    fail "the body was not escaped: $(grep -o '"body"[^}]*}' "$work/history.json" | head -1)"
  stop_torvik
}

# no_tray_ask: with no tray host, invoking an ask's notification action brings the ask window
# forward, as there is no icon to open the panel under. The welcome was seen, so nothing opens the
# panel again once it is closed; the ask window comes forward only while the panel is closed (an
# open panel shows the ask).
# Shot: ask-window-no-tray.png.
part_no_tray_ask() {
  local home="$work/no-tray-ask-home" ax ay aw ah
  start_display
  start_dunst
  write_broken_home "$home"
  mkdir -p "$home/.config/torvik"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  run_torvik "$home"
  wait_for "the panel to open without a tray in normal mode" panel_geometry
  wait_for "the status file of the run without a tray" test -s "$home/.local/share/torvik/status.json"
  xdotool key Escape
  wait_for "Escape to close the panel without a tray" panel_hidden
  ask_to_turn_off_gone "$home" "$work/ask-no-tray.out"
  wait_for "the ask's notification without a tray" sh -c '[ "$(dunstctl count displayed)" -ge 1 ]'
  dunstctl action 0
  wait_for "the notification's action to open the ask window" titled_window 'torvik asks you'
  read -r _ ax ay aw ah < <(titled_window 'torvik asks you')
  "$grab" "$shots/ask-window-no-tray.png" "$ax" "$ay" "$aw" "$ah"
  stop_torvik
}
