# Parts of the desktop test: the desktop widgets (torvik-widgets) beside a running torvik, and by
# keyboard alone.

# The widget's part of the screen differs from the picture taken before. The parts are taken
# below the widget's top, which the tray host at the top right may cover.
widget_changed() {
  "$grab" "$work/widget-now.png" "$@" && ! cmp -s "$work/widget-before.png" "$work/widget-now.png"
}
# Nothing written yet: the empty state, once drawn (a plain area makes a tiny picture).
widget_drawn() {
  "$grab" "$work/widget-before.png" "$@" && [ "$(stat -c %s "$work/widget-before.png")" -gt 1500 ]
}

# widgets: a small status widget placed in demo mode (170x170) sits below other windows and out of
# the task bar, draws its empty state, and changes when a demo torvik (with its tray icon, so that
# its panel stays closed) writes its snapshot; a second torvik-widgets hands its widget (a medium
# problems widget, 364x170) to the running one and ends, and the first keeps running; the demo's
# widgets write nothing of torvik's into the home. A widget kept at a place off this 1280x800
# screen (a larger desktop before) opens on the screen, and the file keeps the place it opened at.
# Shots: desktop-widget-status.png, desktop-widget-problems.png.
part_widgets() {
  local home="$work/widgets-home" moved_home="$work/widgets-moved-home" widgets_pid moved_pid
  local wid wx wy ww wh state px py pw ph mx my mw mh folder
  # No window here takes the keyboard: the widgets sit below the others, torvik's panel stays shut.
  keyboard_moves=
  start_display
  start_tray
  mkdir -p "$home"
  HOME="$home" "$widgets" --demo --add status >>"$work/torvik.log" 2>&1 &
  widgets_pid=$!
  pids+=($widgets_pid)
  wait_for "the status widget on the desktop" titled_window "torvik Status"
  read -r wid wx wy ww wh < <(titled_window "torvik Status")
  [ "$ww" -eq 170 ] && [ "$wh" -eq 170 ] || fail "the small widget is ${ww}x$wh, not 170x170"
  state=$(xprop -id "$wid" _NET_WM_STATE)
  [[ "$state" == *_NET_WM_STATE_BELOW* ]] || fail "the widget is not kept below other windows: $state"
  [[ "$state" == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "the widget is in the task bar: $state"
  wait_for "the widget's empty state" widget_drawn "$wx" $((wy + 30)) "$ww" $((wh - 30))
  run_torvik "$home" --demo --demo-widgets
  wait_for "the widget to change when torvik writes its snapshot" widget_changed "$wx" $((wy + 30)) "$ww" $((wh - 30))
  # A second start hands its widget to the running one and ends.
  HOME="$home" timeout 60 "$widgets" --demo --add problems --family medium >>"$work/torvik.log" 2>&1 ||
    fail "the second torvik-widgets did not end cleanly"
  wait_for "the problems widget beside the first" titled_window "torvik Problems"
  kill -0 "$widgets_pid" || fail "the first torvik-widgets is gone"
  read -r _ px py pw ph < <(titled_window "torvik Problems")
  [ "$pw" -eq 364 ] && [ "$ph" -eq 170 ] || fail "the medium widget is ${pw}x$ph, not 364x170"
  "$grab" "$shots/desktop-widget-status.png" "$wx" "$wy" "$ww" "$wh"
  "$grab" "$shots/desktop-widget-problems.png" "$px" "$py" "$pw" "$ph"
  for folder in .config/torvik .config/autostart; do
    [ ! -e "$home/$folder" ] || fail "the demo's widgets wrote $folder"
  done
  kill "$widgets_pid"
  wait "$widgets_pid" 2>/dev/null || true
  # Its windows gone first, so that the next widget's is not taken for one of them.
  wait_for "the first torvik-widgets' windows to go" sh -c '! xdotool search --onlyvisible --name "^torvik (Status|Problems)\$"'

  # A widget kept at a place off this 1280x800 screen opens on the screen, where it can be dragged
  # and removed, and the place is kept.
  mkdir -p "$moved_home/.config/torvik"
  cat >"$moved_home/.config/torvik/widgets.json" <<'JSON'
{"widgets": [{"id": "far", "kind": "TorvikStatusWidget", "family": "systemSmall", "x": 3000, "y": 2000}]}
JSON
  HOME="$moved_home" "$widgets" >>"$work/torvik.log" 2>&1 &
  moved_pid=$!
  pids+=($moved_pid)
  wait_for "the widget kept off the screen to show" titled_window "torvik Status"
  read -r _ mx my mw mh < <(titled_window "torvik Status")
  [ "$mx" -ge 0 ] && [ "$my" -ge 0 ] && [ $((mx + mw)) -le 1280 ] && [ $((my + mh)) -le 800 ] ||
    fail "the widget kept off the screen opened at $mx,$my"
  # The file keeps the place it opened at.
  kept_place() {
    grep -q "\"x\": $mx," "$moved_home/.config/torvik/widgets.json" &&
      grep -q "\"y\": $my\$" "$moved_home/.config/torvik/widgets.json"
  }
  wait_for "the widget's new place to be kept" kept_place
  kill "$moved_pid"
  wait "$moved_pid" 2>/dev/null || true
  stop_torvik
}

# The accessibility tree of torvik-widgets, as torvik-a11y reads torvik's.
widgets_a11y() { TORVIK_A11Y_APP=torvik-widgets "$a11y" "$@"; }
# The accessible of that name in torvik-widgets has the keyboard.
widget_has_keyboard() { widgets_a11y states "$1" 2>/dev/null | grep -x focused >/dev/null; }
# Presses a key where the keyboard is, and waits until the accessible of that name has it.
widget_key_to() {
  xdotool key "$1"
  wait_for "$1 to bring the keyboard to $2" widget_has_keyboard "$2"
}

# widgets_keyboard: the desktop widgets by keyboard alone, under a window manager, as a screen reader
# hears them. The gallery opens with the keyboard on its first "Add Widget"; Return there places the
# status widget, which takes the keyboard (heard by its name) as the gallery goes; "Add Widgets…"
# of its menu brings the gallery back with the keyboard on its first button, heard as one move
# there (the widget is not heard on the way). A later start
# brings the gallery back, offering to remove the widget now placed; Shift+Tab before its first
# button reaches the widget and Tab comes back; Tab on to "Remove torvik Status" and Return take the
# widget off the desktop, the keyboard staying on the widget's "Add Widget".
# Shots: desktop-widget-keyboard.png, desktop-widget-gallery-remove.png.
part_widgets_keyboard() {
  local home="$work/widgets-keys-home" widgets_pid wid wx wy ww wh
  start_display
  start_openbox
  mkdir -p "$home"
  HOME="$home" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$widgets" --demo >>"$work/torvik.log" 2>&1 &
  widgets_pid=$!
  pids+=($widgets_pid)
  gallery_or_gone() { ! kill -0 "$widgets_pid" 2>/dev/null || titled_window "torvik Widgets" >/dev/null; }
  wait_for "the gallery" gallery_or_gone
  kill -0 "$widgets_pid" 2>/dev/null || fail "torvik-widgets ended at its start"
  wait_for "the gallery's first button to have the keyboard" widget_has_keyboard 'push button|Add torvik Status'

  heard_from_now
  widget_key_to Return 'panel|torvik Status'
  expect_heard "$(heard_focus 'panel\|torvik Status')" "the widget placed taking the keyboard"
  wait_for "the gallery to go" sh -c '! xdotool search --onlyvisible --name "^torvik Widgets\$"'
  read -r wid wx wy ww wh < <(titled_window "torvik Status")
  "$grab" "$shots/desktop-widget-keyboard.png" "$wx" "$wy" "$ww" "$wh"

  # "Add Widgets…" of the widget's menu: the gallery takes the keyboard, heard as one move to its
  # first button, without the widget on the way.
  widget_key_to shift+F10 'menu item|Remove Widget'
  widget_key_to Down 'menu item|Add Widgets…'
  heard_from_now
  xdotool key Return
  wait_for "Add Widgets… to open the gallery" titled_window "torvik Widgets"
  wait_for "the gallery to take the keyboard from the menu" widget_has_keyboard 'push button|Add torvik Status'
  if [ -n "$listener_pid" ]; then
    expect_heard "$(heard_focus 'push button\|Add torvik Status')" "Add Widgets… of the widget's menu"
    [ "$(moves_since_mark)" = 'push button|Add torvik Status' ] ||
      fail "Add Widgets… was heard as more than one move: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log")"
    no_nameless_focus "Add Widgets… of the widget's menu"
  fi

  # A later start hands its request over and ends: the gallery again, with the widget's Remove.
  HOME="$home" timeout 60 "$widgets" --demo >>"$work/torvik.log" 2>&1 ||
    fail "the second torvik-widgets did not end cleanly"
  wait_for "the gallery again" titled_window "torvik Widgets"
  wait_for "the gallery's Remove" widgets_a11y where 'push button|Remove torvik Status'
  wait_for "the gallery to take the keyboard" widget_has_keyboard 'push button|Add torvik Status'
  read -r wid wx wy ww wh < <(titled_window "torvik Widgets")
  "$grab" "$shots/desktop-widget-gallery-remove.png" "$wx" "$wy" "$ww" "$wh"
  heard_from_now
  widget_key_to shift+Tab 'panel|torvik Status'
  expect_heard "$(heard_focus 'panel\|torvik Status')" "Shift+Tab from the gallery to the widget"
  widget_key_to Tab 'push button|Add torvik Status'
  widget_key_to Tab 'push button|Remove torvik Status'
  xdotool key Return
  wait_for "the widget to leave the desktop" sh -c '! xdotool search --onlyvisible --name "^torvik Status\$"'
  wait_for "the keyboard back on the widget's Add Widget" widget_has_keyboard 'push button|Add torvik Status'
  widgets_a11y where 'push button|Remove torvik Status' >/dev/null 2>&1 &&
    fail "the gallery still offers to remove the widget it removed"
  kill -0 "$widgets_pid" || fail "torvik-widgets ended with the gallery shown"
  kill "$widgets_pid"
  wait "$widgets_pid" 2>/dev/null || true
}
