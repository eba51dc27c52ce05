# Parts of the desktop test: torvik in the tray host, and without one.

# demo_tray: demo mode in the tray. The tray icon appears in the tray host and torvik says so; a
# click on it opens the panel under it (6 points below the icon, inside the screen's right edge),
# Escape closes it, the shortcut toggles it; a second demo says on standard error why it cannot run
# and ends, leaving the running torvik's panel shut; a second start opens the first one's panel,
# says so and ends; the demo writes nothing of torvik's into the home.
# Heard: the agents' list takes the keyboard as the panel opens, by the click and by the shortcut.
# Shot: tray-panel-demo-light.png.
part_demo_tray() {
  local home="$work/demo-home" ix iy iw ih px py pw ph status=0 folder
  start_display
  start_tray
  mkdir -p "$home"
  run_torvik "$home" --demo
  wait_for "the tray icon in the tray host" icon_place
  echo "tray icon at $ix,$iy ${iw}x$ih"
  wait_for "torvik to say it runs in the tray" grep -qxF "torvik is running in the tray." "$work/torvik.out"

  heard_from_now
  open_panel_from_tray "the panel to open on a click"
  expect_heard '^(focus: |object:state-changed:focused 1 ).*list\|Agent list$' "the agents' list take the keyboard as the panel opened"
  read -r px py pw ph < <(panel_geometry)
  echo "panel at $px,$py ${pw}x$ph"
  # Under the icon, 6 points below it, kept 8 points inside the right edge of the 1280-wide screen.
  [ "$py" -eq $((iy + ih + 6)) ] || fail "panel top $py is not 6 below the icon's bottom $((iy + ih))"
  [ $((px + 380)) -le $((1280 - 8)) ] || fail "panel right edge $((px + 380)) is not inside the screen"
  wait_for "the panel's fade-in to end" panel_opaque
  "$grab" "$shots/tray-panel-demo-light.png"

  xdotool key Escape
  wait_for "Escape to close the panel" panel_hidden

  heard_from_now
  xdotool key ctrl+alt+m
  wait_for "the shortcut to open the panel" panel_geometry
  expect_heard '^(focus: |object:state-changed:focused 1 ).*list\|Agent list$' \
    "the agents' list take the keyboard as the shortcut opened the panel"
  xdotool key ctrl+alt+m
  wait_for "the shortcut to close the panel" panel_hidden

  # A second demo cannot run beside it: it says so and ends, and the running torvik's panel, which
  # could as well show real servers, stays shut.
  HOME="$home" timeout 60 "$torvik" --demo >"$work/second-demo.out" 2>&1 || status=$?
  cat "$work/second-demo.out" >>"$work/torvik.log"
  [ "$status" -eq 1 ] || fail "a second demo ended with $status: $(cat "$work/second-demo.out")"
  grep -qF "torvik is already running in this session; quit it to start the demo." "$work/second-demo.out" ||
    fail "a second demo did not say why it ended: $(cat "$work/second-demo.out")"
  panel_hidden || fail "a second demo opened the running torvik's panel"
  # A second start ends at once and opens the first one's panel, and says so.
  HOME="$home" timeout 60 "$torvik" >"$work/second-start.out" 2>>"$work/torvik.log" ||
    fail "the second start did not end cleanly"
  [ "$(cat "$work/second-start.out")" = "torvik is already running: its panel is open." ] ||
    fail "the second start did not say what it did: $(cat "$work/second-start.out")"
  wait_for "the first instance to open its panel" panel_geometry
  kill -0 "$torvik_pid" || fail "the first instance is gone"

  # The demo wrote nothing of torvik's into the home.
  for folder in .local/share/torvik .config/torvik .config/autostart; do
    [ ! -e "$home/$folder" ] || fail "demo mode wrote $folder"
  done
  stop_torvik
}

# dark_desktop: with the desktop portal asking for the dark scheme, the panel is drawn dark.
# Shot: tray-panel-demo-dark.png.
part_dark_desktop() {
  local home="$work/demo-home"
  start_display
  start_tray
  start_portal 1
  mkdir -p "$home"
  run_torvik "$home" --demo
  open_panel_from_tray "the panel to open in the dark run"
  wait_for "the panel's fade-in to end" panel_opaque
  "$grab" "$shots/tray-panel-demo-dark.png"
  stop_torvik
}

# tray_right_edge: by a tray down the right edge of the screen the panel opens left of the icon,
# never over it, level with it where the screen allows.
# Shot: tray-panel-right-edge.png.
part_tray_right_edge() {
  local home="$work/demo-home" ix iy iw ih px py pw ph
  start_display
  start_tray right
  mkdir -p "$home"
  run_torvik "$home" --demo
  open_panel_from_tray "the panel to open by a tray on the right edge"
  wait_for "the panel's fade-in to end (right edge)" panel_opaque
  wait_for "the tray icon on the right edge" icon_place
  read -r px py pw ph < <(panel_geometry)
  echo "right-edge tray icon at $ix,$iy ${iw}x$ih, panel at $px,$py ${pw}x$ph"
  [ $((px + pw)) -le "$ix" ] || fail "the panel at $px..$((px + pw)) covers the icon at $ix"
  [ "$py" -le "$iy" ] && [ $((py + ph)) -ge $((iy + ih)) ] ||
    fail "the panel at $py..$((py + ph)) is not level with the icon at $iy"
  "$grab" "$shots/tray-panel-right-edge.png"
  stop_torvik
}

# no_tray: with no tray host the panel opens by itself and torvik says so; its list has the
# keyboard once its rows show (they come after the panel at a first start).
# Heard: the no-tray line, said as the panel opened.
# Shot: panel-no-tray.png.
part_no_tray() {
  local home="$work/demo-home"
  start_display
  need_a11y_bus
  mkdir -p "$home"
  heard_from_now
  run_torvik_read "$home" --demo
  wait_for "the panel to open without a tray" panel_geometry
  wait_for "the agents' rows" "$a11y" where 'push button|Claude Desktop'
  wait_for "the agents' list to have the keyboard once its rows show" has_keyboard 'list|Agent list'
  # Said as the panel opened: heard as it shows, or, where torvik had not yet reached the
  # accessibility registry then (Qt's bridge does so a moment after the start, seconds later on a
  # loaded machine, and what is said before goes nowhere), heard only as it hides again, still
  # with its words.
  expect_heard '^object:state-changed:showing [01] notification\|No tray is available on this desktop: ' \
    "the no-tray line as the panel opened"
  wait_for "torvik to say it runs in its panel" \
    grep -qxF "torvik is running in its panel: this desktop has no tray." "$work/torvik.out"
  wait_for "the panel's fade-in to end" panel_opaque
  "$grab" "$shots/panel-no-tray.png"
  stop_torvik
}
