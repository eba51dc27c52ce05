# Parts of the desktop test: the settings window and the application menu that opens it, on the
# bare display and under a window manager (openbox), and on a small screen; and the demo's
# settings, which touch no file.

# settings_general: a first run's welcome opens the panel by itself; its OK says what it does and,
# pressed by keyboard, hides the welcome and hands the keyboard on to a control that shows. Settings…
# of the tray icon's menu (the menu takes the keyboard; Settings… is its first item) opens the
# settings window, light at first. Its General pane, driven over AT-SPI: a click in the middle of
# the interval slider picks 30 minutes, which reaches the status file; a screen reader reads the
# interval in minutes and sets it, which reaches the status file too; the dark theme turns the open
# window dark, and the panel opened then is drawn dark; a recorded shortcut opens and closes the
# panel, and the old one no longer does. The Connect tab finds the helper beside torvik, and the
# line it copies for an agent (Cursor's) starts a helper that answers the MCP handshake.
# Heard: the welcome, said as the first run opened the panel, and the agents' list taking the
# keyboard then.
# Shots: settings-general-desktop-dark.png, tray-panel-settings-dark.png.
part_settings_general() {
  local home="$work/settings-home" sx sy sw sh px py pw ph
  start_display
  start_tray
  need_a11y_bus
  mkdir -p "$home"
  local status_file="$home/.local/share/torvik/status.json"
  check_every() {
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["checkEverySeconds"])' "$status_file"
  }
  checks_every() { [ "$(check_every)" = "$1" ]; }
  heard_from_now
  run_torvik_read "$home"
  wait_for "the status file of the settings run" checks_every 900
  wait_for "the welcome's panel (the settings run)" panel_geometry
  wait_for "the welcome's panel to fade in (the settings run)" panel_opaque
  wait_for "the welcome on the accessibility bus" "$a11y" where 'link|OK, hide the welcome'
  expect_heard '^object:state-changed:showing 1 notification\|torvik checks the MCP servers your agents use\. .* It lives in the tray' \
    "the welcome as the first run opened the panel"
  expect_heard '^(focus: |object:state-changed:focused 1 ).*list\|Agent list$' "the agents' list take the keyboard as the first run opened the panel"
  described_as 'link|OK, hide the welcome' '^link\|OK, hide the welcome\|Hide this welcome$' "the welcome's OK does not say what it does"
  tab_until Tab 'link|OK, hide the welcome' "Tab does not reach the welcome's OK"
  xdotool key space
  wait_for "OK to hand the keyboard on to a control that shows" keyboard_shown
  close_welcome "the settings run"
  settings_from_tray_menu "the settings run"
  wait_for "the settings window's views on the accessibility bus" "$a11y" where 'Check servers'
  read -r _ sx sy sw sh < <(settings_window)
  # Its light background at first, below the General pane's rows.
  if "$grab" "$work/settings.png" "$sx" "$sy" "$sw" "$sh" --expect-dark 20 $((sh - 20)); then
    fail "the settings window is dark before dark was chosen"
  fi

  # The check interval: a click in the middle of the slider picks its middle stop, 30 minutes,
  # and the engine writes the status with it.
  click_named 'Check servers'
  wait_for "the new interval in the status file" checks_every 1800
  # A screen reader reads the interval itself, in minutes, and sets it, as its keys do.
  [ "$("$a11y" value 'slider|Check servers')" = "30 0 240 1" ] ||
    fail "the slider's value reads $("$a11y" value 'slider|Check servers' 2>&1)"
  "$a11y" set-value 'slider|Check servers' 60 || fail "the slider takes no value"
  wait_for "the interval set by a screen reader in the status file" checks_every 3600

  # The dark theme, chosen in the General pane, turns the open window dark.
  click_named Dark
  wait_for "the settings window to turn dark" "$grab" "$work/settings.png" "$sx" "$sy" "$sw" "$sh" --expect-dark 20 $((sh - 20))
  "$grab" "$shots/settings-general-desktop-dark.png" "$sx" "$sy" "$sw" "$sh"

  # A new shortcut, recorded in the General pane, opens the panel; the old one no longer does.
  click_named 'Shortcut Ctrl+Alt+M'
  wait_for "the recorder to record" "$a11y" where 'Type a shortcut'
  xdotool key ctrl+alt+k
  wait_for "the recorded shortcut" "$a11y" where 'Shortcut Ctrl+Alt+K'
  xdotool key ctrl+alt+k
  wait_for "the new shortcut to open the panel" panel_geometry
  xdotool key ctrl+alt+k
  wait_for "the new shortcut to close the panel" panel_hidden
  # Were the old shortcut still taken, it would open the panel and the new one close it again.
  xdotool key ctrl+alt+m ctrl+alt+k
  wait_for "the new shortcut alone to open the panel" panel_geometry
  read -r px py pw ph < <(panel_geometry)
  wait_for "the panel's fade-in to end" panel_opaque
  "$grab" "$work/panel.png" "$px" "$py" "$pw" "$ph" --expect-dark 20 $((ph / 2)) || fail "the panel is not drawn dark"
  "$grab" "$shots/tray-panel-settings-dark.png" "$px" "$py" "$pw" "$ph"

  # The Connect tab of a torvik started from where it was built finds the helper beside it, and the
  # line it copies for an agent (Cursor's) starts that helper, which answers the MCP handshake.
  local beside command
  beside="$(cd "$(dirname "$torvik")" && pwd -P)/torvik-mcp"
  "$a11y" press 'page tab|Connect' || fail "the Connect tab takes no press"
  # The path row shows only where the helper is there; "Missing from this copy of torvik" otherwise.
  wait_for "the helper's path in the Connect tab" "$a11y" where "push button|$beside"
  "$a11y" press 'Copy the line for Cursor' || fail "the copy button of Cursor's line takes no press"
  wait_for "Cursor's line on the clipboard" sh -c 'xclip -o -selection clipboard | grep -q mcpServers'
  command=$(xclip -o -selection clipboard |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["mcpServers"]["torvik"]["command"])') ||
    fail "the copied line is not Cursor's: $(xclip -o -selection clipboard)"
  [ "$command" = "$beside" ] || fail "the copied line starts $command, not the helper beside torvik ($beside)"
  HOME="$home" timeout 60 "$command" >"$work/connect.out" 2>&1 <<<'{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"desktop-test","version":"1"}}}' ||
    fail "the copied line's helper failed: $(cat "$work/connect.out")"
  grep -q '"serverInfo"' "$work/connect.out" || fail "the copied line's helper did not answer: $(cat "$work/connect.out")"
  stop_torvik
}

# One demo run that takes Settings… one way ("tray" or "footer") on that desktop ("bare",
# "openbox"): by the tray icon's menu, or by the panel footer's menu button, whose menu shows inside
# the panel (which stays open while it is up) and offers Quit too.
menu_run() {
  local way=$1 desktop=$2 px py pw ph
  run_torvik_read "$work/menu-home" --demo
  if [ "$way" = tray ]; then
    open_tray_menu "$desktop"
    xdotool key Down Return
  else
    open_panel_from_tray "the panel to open ($desktop)"
    wait_for "the panel's fade-in to end ($desktop)" panel_opaque
    wait_for "the footer's menu button on the accessibility bus ($desktop)" "$a11y" where 'Settings and Quit'
    click_named 'Settings and Quit'
    wait_for "the footer's menu ($desktop)" "$a11y" where 'Settings…'
    read -r px py pw ph < <(panel_geometry) || fail "the panel closed as its menu opened ($desktop)"
    "$a11y" where 'Quit torvik' >/dev/null || fail "the footer's menu lacks Quit ($desktop): $("$a11y" dump)"
    "$grab" "$shots/panel-footer-menu-$desktop.png" "$px" "$py" "$pw" "$ph"
    click_named 'Settings…'
  fi
  wait_for "Settings… of the $way menu to open the settings window ($desktop)" settings_window
  stop_torvik
}

# app_menu_bare: Settings… of the panel footer's menu button (a menu inside the panel, which stays
# open) opens the settings window on the bare display, with no window manager.
# Shot: panel-footer-menu-bare.png.
part_app_menu_bare() {
  start_display
  start_tray
  need_a11y_bus
  mkdir -p "$work/menu-home"
  menu_run footer bare
}

# app_menu_openbox: the same under a window manager (openbox), which decides the focus itself:
# Settings… of the tray icon's menu, then of the footer's menu button, opens the settings window.
# Shot: panel-footer-menu-openbox.png.
part_app_menu_openbox() {
  start_display
  start_tray
  start_openbox
  need_a11y_bus
  mkdir -p "$work/menu-home"
  menu_run tray openbox
  # The icon of the torvik that ran before is gone first, so that the new one is not taken for it.
  wait_for "the previous torvik's icon to leave the tray" no_tray_icon
  menu_run footer openbox
}

# The settings window's frame (the client's box grown by openbox's frame extents): "id left top
# right bottom" on the screen.
settings_frame() {
  local id x y w h fl fr ft fb
  read -r id x y w h < <(settings_window) || return 1
  read -r fl fr ft fb < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,) || return 1
  [ -n "$fb" ] || return 1
  echo "$id $((x - fl)) $((y - ft)) $((x + w + fr)) $((y + h + fb))"
}
# The same, kept in frame_read.
settings_frame_read() { frame_read=$(settings_frame); }
# The settings window's whole frame is as far from the left and top of the 1280x800 screen as from
# the right and bottom, give or take a point.
settings_frame_centred() {
  local left top right bottom
  read -r _ left top right bottom < <(settings_frame) || return 1
  right=$((1280 - right)) bottom=$((800 - bottom))
  [ "$top" -ge 0 ] && [ "$left" -ge 0 ] && [ $((left - right)) -ge -1 ] && [ $((left - right)) -le 1 ] &&
    [ $((top - bottom)) -ge -1 ] && [ $((top - bottom)) -le 1 ]
}
# The window manager gave the settings window the keyboard.
settings_active() {
  local id
  read -r id _ < <(settings_window) || return 1
  [ "$(xdotool getactivewindow)" = "$id" ]
}

# settings_keyboard: under openbox, the settings window opened from the tray icon's menu takes what
# a keyboard user sends it: its whole frame sits in the middle of the screen, openbox gives it the
# keyboard, the focus starts on the tab strip's General tab, Tab reaches the first control (the
# Appearance control's System), Ctrl+Tab shows the Servers tab with the focus on the strip,
# Ctrl+Shift+Tab the General tab again; Reset of a recorded shortcut, pressed by keyboard, hands the
# keyboard on to the recorder as it goes, no control that is gone keeps it, and Escape hides the
# window.
# Shot: settings-keyboard-openbox.png.
part_settings_keyboard() {
  open_demo_settings "keyboard"
  wait_for "the settings window's whole frame in the middle of the screen" settings_frame_centred
  wait_for "openbox to give the settings window the keyboard" settings_active
  wait_for "the focus on the tab strip's General tab" a11y_state 'page tab|General' focused
  xdotool key Tab
  wait_for "Tab to reach the Appearance control" a11y_state 'page tab|System' focused
  "$grab" "$shots/settings-keyboard-openbox.png" $(settings_window | cut -d' ' -f2-)
  xdotool key ctrl+Tab
  wait_for "Ctrl+Tab to show the Servers tab" a11y_state 'page tab|Servers' selected
  wait_for "the focus on the Servers tab after Ctrl+Tab" a11y_state 'page tab|Servers' focused
  # Reset, pressed by keyboard, goes with the recorded shortcut: the keyboard goes on to the recorder.
  xdotool key ctrl+shift+Tab
  wait_for "Ctrl+Shift+Tab to show the General tab" a11y_state 'page tab|General' selected
  click_named 'Shortcut Ctrl+Alt+M'
  wait_for "the recorder to record (keyboard)" "$a11y" where 'Type a shortcut'
  xdotool key ctrl+alt+k
  wait_for "the recorded shortcut (keyboard)" "$a11y" where 'link|Reset'
  tab_until Tab 'link|Reset' "Tab does not reach Reset"
  xdotool key space
  wait_for "Reset to hand the keyboard on to the recorder" has_keyboard 'push button|Shortcut Ctrl+Alt+M'
  keyboard_shown || fail "a control that is gone keeps the keyboard: $("$a11y" focused)"
  xdotool key Escape
  wait_for "Escape to hide the settings window" settings_hidden
  stop_torvik
}

# The shown accessible of that name lies whole on the 600-high screen: "role|name|x,y,w,h|shown".
whole_on_small_screen() {
  local box y h
  box=$("$a11y" dump 2>/dev/null | grep -F "|$1|" | grep '|shown$' | head -n1 | cut -d'|' -f3) || return 1
  [ -n "$box" ] || return 1
  IFS=, read -r _ y _ h <<<"$box"
  [ "$y" -ge 0 ] && [ $((y + h)) -le 600 ]
}

# small_screen: a screen of 1024x600, under openbox, with no tray: the panel opens by itself; the
# settings window, opened from the panel's footer menu, keeps its whole frame on the screen; its
# panes scroll inside it (the Connect tab's last control lies below the window's bottom and is not
# read as showing), and Shift+Tab from the tab strip to that control scrolls it into view, where a
# screen reader finds it showing.
# Shot: settings-small-screen.png.
part_small_screen() {
  local top bottom
  start_display 1024x600
  start_openbox
  need_a11y_bus
  mkdir -p "$work/menu-home"
  run_torvik_read "$work/menu-home" --demo
  wait_for "the panel without a tray on the small screen" "$a11y" where 'Settings and Quit'
  "$a11y" press 'Settings and Quit' || fail "the footer's menu button takes no press"
  wait_for "the footer's menu on the small screen" "$a11y" where 'Settings…'
  "$a11y" press 'Settings…' || fail "Settings… takes no press"
  # Read once, as it is found: openbox may take the window off the screen for a moment as it frames
  # it, and a second look then finds none.
  wait_for "the settings window's frame on the small screen" settings_frame_read
  read -r _ _ top _ bottom <<<"$frame_read"
  echo "settings frame from $top to $bottom on the 600-high screen"
  [ "$top" -ge 0 ] && [ "$bottom" -le 600 ] || fail "the settings window's frame runs from $top to $bottom"
  "$a11y" press 'page tab|Connect' || fail "the Connect tab takes no press"
  wait_for "the Connect tab" "$a11y" where 'Copy for Claude'
  # Its last control lies below the window's bottom, and is not read as showing.
  "$a11y" dump 2>/dev/null | grep -F '|Copy JSON for Other agents|' | grep '|hidden$' >/dev/null ||
    fail "the Connect tab's last control is not scrolled out of the low window: $("$a11y" dump | grep -F 'Other agents')"
  wait_for "openbox to give the settings window the keyboard" settings_active
  # The tab change left the focus on the strip; Shift+Tab from there goes to the last control.
  xdotool key shift+Tab
  wait_for "Shift+Tab to reach the Connect tab's last control" has_keyboard 'Copy JSON for Other agents'
  wait_for "the last control scrolled into view" whole_on_small_screen 'Copy JSON for Other agents'
  "$grab" "$shots/settings-small-screen.png"
  stop_torvik
}

# Every file and folder below a folder, with its size and last change, one a line.
listing() { find "$1" -printf '%P %y %s %T@\n' | sort; }
# Presses a check box over the accessibility bus and waits for it to show that state ("on", "off").
press_check_box() {
  local name=$1 want=$2
  "$a11y" press "check box|$name" || fail "$name takes no press"
  if [ "$want" = on ]; then
    wait_for "$name to show on" a11y_state "check box|$name" checked
  else
    wait_for "$name to show off" sh -c "! \"\$0\" states 'check box|$name' | grep -qx checked" "$a11y"
  fi
}
# Presses a check box twice, waiting each time for it to show the other state: it ends as it began.
flip_and_back() {
  local name=$1 first=on second=off
  ! a11y_state "check box|$name" checked || { first=off second=on; }
  press_check_box "$name" "$first"
  press_check_box "$name" "$second"
}

# demo_settings: the demo touches no file. torvik --demo runs in a home of its own (and a
# temporary folder of its own); in its settings window each setting is switched over the
# accessibility bus, one way and back: the theme, usage counts, the check interval, Open at Login
# (which shows on, acting on the demo alone), the shortcut's switch, a recorded shortcut and its
# Reset; a server pinned, hidden and shown again; the agents' two switches; a copy button. Quit,
# from the footer's menu, ends it with status 0, and both folders hold what they held before, file
# for file.
part_demo_settings() {
  local home="$work/demo-settings-home" temporary="$work/demo-settings-tmp" status=0 first
  start_display
  start_tray
  need_a11y_bus
  mkdir -p "$home" "$temporary"
  listing "$home" >"$work/home-before"
  listing "$temporary" >"$work/tmp-before"
  TMPDIR="$temporary" run_torvik_read "$home" --demo
  settings_from_tray_menu "the demo's settings"
  wait_for "the settings window's views" "$a11y" where 'Check servers'

  # General.
  for theme in Dark Light System; do
    "$a11y" press "page tab|$theme" || fail "the theme $theme takes no press"
    wait_for "the theme $theme to be chosen" a11y_state "page tab|$theme" selected
  done
  flip_and_back 'Usage counts'
  "$a11y" set-value 'slider|Check servers' 60 || fail "the slider takes no value"
  wait_for "the interval of an hour" sh -c '[ "$("$0" value "slider|Check servers" | cut -d" " -f1)" = 60 ]' "$a11y"
  "$a11y" set-value 'slider|Check servers' 15 || fail "the slider takes no value"
  ! a11y_state 'check box|Open at Login' checked || fail "Open at Login shows on in a new demo"
  flip_and_back 'Open at Login'
  flip_and_back 'Open with a shortcut'
  click_named 'Shortcut Ctrl+Alt+M'
  wait_for "the recorder to record" "$a11y" where 'Type a shortcut'
  xdotool key ctrl+alt+k
  wait_for "the recorded shortcut" "$a11y" where 'Shortcut Ctrl+Alt+K'
  "$a11y" press 'link|Reset' || fail "Reset takes no press"
  wait_for "the shortcut reset" "$a11y" where 'Shortcut Ctrl+Alt+M'

  # Servers: the first server pinned, hidden and shown again.
  "$a11y" press 'page tab|Servers' || fail "the Servers tab takes no press"
  wait_for "the servers' visibility" sh -c "'$a11y' dump | grep -E '^ *page tab\|[^|]+: Pinned\|' >/dev/null"
  # Each segment says whose it is.
  first=$("$a11y" dump | awk -F'|' '!found && $1 ~ /^ *page tab$/ && $2 ~ /: Pinned$/ {found = 1; sub(/: Pinned$/, "", $2); print $2}')
  for visibility in Pinned Hidden Shown; do
    "$a11y" press "page tab|$first: $visibility" || fail "$first: $visibility takes no press"
    wait_for "$first $visibility" a11y_state "page tab|$first: $visibility" selected
  done

  # Agents and Connect.
  "$a11y" press 'page tab|Agents' || fail "the Agents tab takes no press"
  wait_for "the Agents tab" "$a11y" where 'check box|Show Claude.ai connectors'
  flip_and_back 'Show Claude.ai connectors'
  flip_and_back 'Show agents managed online'
  "$a11y" press 'page tab|Connect' || fail "the Connect tab takes no press"
  wait_for "the Connect tab's copy button for Cursor" "$a11y" where 'Copy the line for Cursor'
  "$a11y" press 'Copy the line for Cursor' || fail "the copy button takes no press"
  wait_for "Cursor's line on the clipboard" sh -c 'xclip -o -selection clipboard | grep -q mcpServers'

  # Quit from the footer's menu.
  open_panel_from_tray "the demo's panel"
  wait_for "the footer's menu button" "$a11y" where 'Settings and Quit'
  "$a11y" press 'Settings and Quit' || fail "the footer's menu button takes no press"
  wait_for "the footer's menu" "$a11y" where 'Quit torvik'
  "$a11y" press 'Quit torvik' || fail "Quit takes no press"
  wait_for "the demo to quit" sh -c "! kill -0 $torvik_pid"
  wait "$torvik_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the demo quit with status $status"

  listing "$home" >"$work/home-after"
  listing "$temporary" >"$work/tmp-after"
  diff "$work/home-before" "$work/home-after" >&2 || fail "the demo changed its home (above)"
  diff "$work/tmp-before" "$work/tmp-after" >&2 || fail "the demo changed its temporary folder (above)"
}
