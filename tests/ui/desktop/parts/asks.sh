# Parts of the desktop test: a real torvik with a broken server, and an agent's ask filed through
# the real torvik-mcp, shown as a notification by dunst, also by one that restarted.

# A home whose one agent (Cursor) has one server that cannot start.
write_broken_home() {
  mkdir -p "$1/.cursor"
  cat >"$1/.cursor/mcp.json" <<JSON
{"mcpServers": {"gone": {"command": "$1/no-such-server"}}}
JSON
}
# An agent asks, through torvik-mcp in that home, to turn the broken server off, with a reason in
# markup.
ask_to_turn_off_gone() {
  ask_through_helper "$1" '{"action":"turn_off","server":"gone","reason":"<b>stop</b> & go"}' "$2"
}
# dunst shows more than that many notifications.
dunst_displays_over() { [ "$(dunstctl count displayed)" -gt "$1" ]; }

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
  wait_for "the ask's notification to show" dunst_displays_over 0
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
  wait_for "the ask's notification without a tray" dunst_displays_over 0
  dunstctl action 0
  wait_for "the notification's action to open the ask window" titled_window 'torvik asks you'
  read -r _ ax ay aw ah < <(titled_window 'torvik asks you')
  "$grab" "$shots/ask-window-no-tray.png" "$ax" "$ay" "$aw" "$ah"
  stop_torvik
}

# ask_after_restart: the notification server restarts (a desktop restarts its own on a reload)
# between two asks, and the new one numbers its notifications from 1 again, as the old one did: a
# click on the second ask's notification opens its own server's card with that ask, never the
# first's, round after round. A click on the notification of an ask whose request went away opens
# the list of the asks that wait, never another ask.
# Shot: ask-window-gone-ask.png.
part_ask_after_restart() {
  local home="$work/restart-home" round shown card ax ay aw ah
  start_display
  start_tray
  start_dunst
  mkdir -p "$home/.cursor" "$home/.config/torvik"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  python3 - "$home/.cursor/mcp.json" "$fixtures/servers/healthy.sh" <<'PY'
import json, sys
names = ["alpha-1", "beta-1", "alpha-2", "beta-2", "alpha-3", "beta-3", "gamma"]
json.dump({"mcpServers": {name: {"command": sys.argv[2]} for name in names}}, open(sys.argv[1], "w"))
PY
  all_checked() {
    python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
sys.exit(0 if d["firstCheckDone"] and sum(s["state"] == "healthy" for s in d["servers"]) == 7 else 1)' \
      "$home/.local/share/torvik/status.json"
  }
  card_titled() {
    card=$(card_id) || return 1
    [ "${card#* }" = "$1" ]
  }
  run_torvik_read "$home"
  wait_for "the first check of the servers" all_checked
  # The asks' ids are random, so an old number met the first ask or the second by chance: three
  # rounds, each with a server of its own numbering from 1.
  for round in 1 2 3; do
    # A notification action leaves its notification shown in dunst: the last round's stays.
    shown=$(dunstctl count displayed)
    ask_through_helper "$home" "{\"action\":\"turn_off\",\"server\":\"alpha-$round\",\"reason\":\"first of round $round\"}" \
      "$work/alpha-$round.out"
    wait_for "alpha-$round's notification" dunst_displays_over "$shown"
    restart_dunst
    ask_through_helper "$home" "{\"action\":\"turn_off\",\"server\":\"beta-$round\",\"reason\":\"second of round $round\"}" \
      "$work/beta-$round.out"
    wait_for "beta-$round's notification from the restarted server" dunst_displays_over 0
    dunstctl action 0
    wait_for "the click to open the card of beta-$round" card_titled "beta-$round"
    wait_for "beta-$round's ask in its card" card_shows "second of round $round"
  done

  # An ask whose request file went away: its notification stays, and a click on it opens the list
  # of asks, not its server's card.
  dunstctl close-all
  ask_through_helper "$home" '{"action":"turn_off","server":"gamma","reason":"withdrawn by hand"}' "$work/gamma.out"
  wait_for "gamma's notification" dunst_displays_over 0
  rm "$(grep -l '"gamma"' "$home/.local/share/torvik/asks/"*)"
  gamma_gone() {
    python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
sys.exit(1 if any(a["server"] == "gamma" and a["state"] == "waiting" for a in d.get("asks", [])) else 0)' \
      "$home/.local/share/torvik/status.json"
  }
  wait_for "torvik to drop the withdrawn ask" gamma_gone
  dunstctl action 0
  wait_for "the click on the gone ask to open the list of asks" titled_window 'torvik asks you'
  ! card_titled gamma || fail "the click on the gone ask opened its server's card"
  read -r _ ax ay aw ah < <(titled_window 'torvik asks you')
  "$grab" "$shots/ask-window-gone-ask.png" "$ax" "$ay" "$aw" "$ah"
  stop_torvik
}
