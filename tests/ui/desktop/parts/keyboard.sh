# Parts of the desktop test: the panel and the settings window driven by keyboard, and what a
# screen reader hears as the keyboard moves.

# The panel's keys reach it: Control-F opens the search field, Escape closes it again, and the panel
# stays open.
panel_keys_work() {
  xdotool key ctrl+f
  wait_for "Control-F to open the search ($1)" "$a11y" where 'Search servers or tools'
  xdotool key Escape
  wait_for "Escape to close the search ($1)" a11y_gone 'Search servers or tools'
  panel_geometry >/dev/null || fail "Escape closed the panel with the search ($1)"
}
# Opens figma's menu with a right click on its row.
figma_menu() {
  local x y
  read -r x y < <("$a11y" where 'figma,*') || fail "no row of figma: $("$a11y" dump)"
  xdotool mousemove "$x" "$y" click 3
  wait_for "figma's menu ($1)" "$a11y" where 'menu item|Check again'
}
# A demo torvik with its panel open from the tray, read over AT-SPI.
open_demo_panel() {
  local what=$1
  start_display
  start_tray
  need_a11y_bus
  mkdir -p "$work/demo-home"
  run_torvik_read "$work/demo-home" --demo
  open_panel_from_tray "the panel to open ($what)"
  wait_for "the panel's fade-in to end ($what)" panel_opaque
  wait_for "the panel's views on the accessibility bus ($what)" "$a11y" where 'Settings and Quit'
}

# panel_keyboard: the arrows give the server list the keyboard and the selected row says it has it;
# Return opens its card, also after Down on the tab strip (which leaves the tab as it was); Escape
# closes the card. On the tab strip Left and Right choose the tab on that side, the keyboard going
# with it; in the Agents tab Right and Left in the list unfold (read as expanded, the agent selected
# and with the keyboard) and fold the first agent. Tab reaches the footer's menu button, which
# shows the focus ring, and Return opens its menu; after each menu of the panel (the footer's, a
# row's closed with Escape or by choosing an item) the panel's keys work (Control-F opens the
# search) and Escape closes one layer at a time: with the card open and a row's menu over it,
# the menu, the card, then the panel. A right click on the tray icon while the panel is open shows
# the application menu, whose key equivalents work (Control-comma opens the settings).
# Heard: the agent unfolded (expanded and selected) by Right, and folded by Left.
# Shot: tray-panel-focus-ring-light.png.
part_panel_keyboard() {
  local px py pw ph way
  open_demo_panel keyboard
  click_named 'page tab|Servers'
  wait_for "the servers' rows (keyboard)" "$a11y" where 'figma,*'

  # The arrows move the selection and bring the keyboard to the list, which says that the selected
  # row has it, as a screen reader hears it; Return opens that row's card, also when the arrows were
  # pressed on the tab strip.
  xdotool key Down
  wait_for "Down to give the list the keyboard" has_keyboard 'list|Server list'
  wait_for "the row Down selected to have the keyboard" selected_row_has_keyboard
  xdotool key Return
  wait_for "Return to open the selected row's card" card_shown
  xdotool key Escape
  wait_for "Escape to close the card opened by Return" card_hidden
  to_tab_strip Servers
  xdotool key Down
  wait_for "Down on the tab strip to give the list the keyboard" has_keyboard 'list|Server list'
  xdotool key Return
  wait_for "Return after Down on the tab strip to open the row's card" card_shown
  a11y_state 'page tab|Servers' selected || fail "Return on the tab strip after Down turned the tab"
  xdotool key Escape
  wait_for "Escape to close that card" card_hidden
  # On the tab strip Left and Right choose the tab on that side, the keyboard going with it; in
  # the Agents tab Down takes the keyboard to the list, whose Right and Left unfold and fold the
  # first agent.
  xdotool key ctrl+Tab
  wait_for "Control-Tab to show the agents" a11y_state 'page tab|Agents' selected
  to_tab_strip Agents
  xdotool key Left
  wait_for "Left on the tab strip to show the servers" a11y_state 'page tab|Servers' selected
  wait_for "Left on the tab strip to take the keyboard to the Servers tab" has_keyboard 'page tab|Servers'
  xdotool key Right
  wait_for "Right on the tab strip to show the agents again" a11y_state 'page tab|Agents' selected
  wait_for "Right on the tab strip to take the keyboard to the Agents tab" has_keyboard 'page tab|Agents'
  heard_from_now
  xdotool key Down Right
  wait_for "Right in the agents' list to unfold the first agent" "$a11y" where 'stripe, Healthy*'
  expect_heard '^object:state-changed:expanded 1 push button\|Claude Desktop$' "Right unfold the agent"
  expect_heard '^object:state-changed:selected 1 push button\|Claude Desktop$' "Right select the unfolded agent"
  a11y_state 'push button|Claude Desktop' expanded ||
    fail "the unfolded agent is not read as expanded: $("$a11y" states 'push button|Claude Desktop')"
  heard_from_now
  has_keyboard 'push button|Claude Desktop' || fail "the unfolded agent does not have the keyboard: $("$a11y" focused)"
  xdotool key Left
  wait_for "Left to fold the agent again" a11y_gone 'stripe, Healthy*'
  expect_heard '^object:state-changed:expanded 0 push button\|Claude Desktop$' "Left fold the agent"
  xdotool key ctrl+Tab
  wait_for "Control-Tab to show the servers again" a11y_state 'page tab|Servers' selected

  # Tab, pressed as often as it takes, reaches the footer's menu button.
  tab_until Tab 'Settings and Quit' "Tab does not reach the footer's menu button"
  read -r px py pw ph < <(panel_geometry)
  "$grab" "$shots/tray-panel-focus-ring-light.png" "$px" "$py" "$pw" "$ph"
  xdotool key Return
  wait_for "Return to open the footer's menu" "$a11y" where 'Quit torvik'
  xdotool key Escape
  wait_for "Escape to close the footer's menu" a11y_gone 'Quit torvik'
  panel_keys_work "after the footer's menu"

  # A row's menu, closed with Escape or by choosing an item.
  for way in Escape choice; do
    figma_menu "$way"
    if [ "$way" = Escape ]; then xdotool key Escape; else click_named 'menu item|Check again'; fi
    wait_for "figma's menu to close ($way)" a11y_gone 'menu item|Check again'
    panel_keys_work "after a row's menu closed by $way"
  done

  # With the card open and a menu closed, Escape closes the card alone, then the panel.
  click_named 'figma,*'
  wait_for "figma's card" card_shown
  figma_menu "over the card"
  xdotool key Escape
  wait_for "Escape to close figma's menu over the card" a11y_gone 'menu item|Check again'
  xdotool key Escape
  wait_for "Escape to close the card (keyboard)" card_hidden
  panel_geometry >/dev/null || fail "Escape closed the panel with the card"
  xdotool key Escape
  wait_for "Escape to close the panel after the card" panel_hidden

  # A right click on the tray icon while the panel is open shows the application menu, which takes
  # its key equivalents.
  open_panel_from_tray "the panel to open again (keyboard)"
  wait_for "the panel's fade-in to end again (keyboard)" panel_opaque
  open_tray_menu "the application menu on a right click over the open panel" short
  xdotool key ctrl+comma
  wait_for "Control-comma in the tray icon's menu to open the settings" settings_shown
  stop_torvik
}

# heard_panel (with the screen reader alone): each step in the panel is read back from the
# listener's log as a screen reader hears it: the element, its role and what changed. The filter
# toggle is heard as a toggle that is on, then turned off; no name tells to click, no link is a bare
# "OK" or "Turn Off". With all
# servers shown (the filter toggle pressed where the demo opens on what needs the user), Control-Tab
# from the Agents tab's list chooses the Servers tab and gives its list the keyboard; End reaches
# the fold of turned-off servers; the result Down selects while the keyboard stays in the search
# field is the field's new description; a server hidden from its row's menu (Shift+F10) hands the
# keyboard to its "Undo hide", whose Return gives it to its row; Escape closes the panel.
part_heard_panel() {
  local hidden named
  open_demo_panel heard
  # Each control says what it is and its state what holds: the filter toggle is heard as one that
  # is on while only what needs the user shows (the demo opens so), and off after a press; no name
  # tells the user to click; the notes' links say what they act on.
  wait_for "the demo on what needs the user (heard)" needs_you_only
  named=$("$a11y" dump 2>/dev/null | awk -F'|' '$2 ~ /[Cc]lick to/ || ($1 ~ /link$/ && ($2 == "OK" || $2 == "Turn Off"))') || true
  [ -z "$named" ] || fail "names that do not say what their control is: $named"
  heard_from_now
  # All servers, with their fold of turned-off ones.
  show_all_servers heard
  expect_heard '^object:state-changed:checked 0 push button\|Show only what needs you \([0-9]+\)$' "the filter toggle turned off"
  click_named 'page tab|Agents'
  wait_for "the Agents tab (heard)" a11y_state 'page tab|Agents' selected
  xdotool key Down
  wait_for "Down to give the agents' list the keyboard (heard)" has_keyboard 'list|Agent list'
  heard_from_now
  xdotool key ctrl+Tab
  expect_heard '^object:state-changed:selected 1 page tab\|Servers$' "the Servers tab chosen"
  expect_heard "$(heard_focus 'list\|Server list')" "the servers' list taking the keyboard"
  heard_from_now
  xdotool key End
  expect_heard "$(heard_focus 'push button\|Turned off, 2 servers')" \
    "the fold of turned-off servers taking the keyboard"
  has_keyboard 'push button|Turned off, 2 servers' || fail "End does not reach the fold: $("$a11y" focused)"
  xdotool key ctrl+f
  wait_for "Control-F to open the search (heard)" "$a11y" where 'Search servers or tools'
  xdotool type s
  heard_from_now
  xdotool key Down
  expect_heard '^object:property-change:accessible-description -?[0-9]+ [^|]+\|Search servers or tools = [^,]+, ' \
    "the result Down selected, in the search field"
  xdotool key Escape
  wait_for "Escape to close the search (heard)" a11y_gone 'Search servers or tools'
  xdotool key Down
  wait_for "the row Down selected to have the keyboard (heard)" selected_row_has_keyboard
  hidden=$(focused_row)
  hidden=${hidden%%,*}
  xdotool key shift+F10
  wait_for "the row's menu (heard)" "$a11y" where 'menu item|Hide this server'
  heard_from_now
  "$a11y" press 'menu item|Hide this server' || fail "Hide this server takes no press"
  expect_heard "$(heard_focus "push button\\|Undo hide $hidden")" "Undo hide taking the keyboard"
  heard_from_now
  xdotool key Return
  expect_heard "$(heard_focus "push button\\|$hidden, .*")" "its row taking the keyboard once the hide is undone"
  a11y_gone 'Undo hide' || fail "Undo hide is still offered: $("$a11y" dump | grep Undo)"
  xdotool key Escape
  wait_for "Escape to close the panel (heard)" panel_hidden
  stop_torvik
}

# heard_settings (with the screen reader alone): in the settings window, under openbox, opened
# from the tray icon's menu with the focus on the General tab: Tab reaches the interval slider,
# which tells each new interval (its minutes as the value, its words as the description) at Right,
# End and Home; in the Agents pane a config path of Claude Code's, reached by Tab, opens its menu
# with Shift+F10; Escape closes the menu and gives the keyboard back to the path, heard so, with the
# window still shown; the next Escape hides the window.
part_heard_settings() {
  local path step key minutes words
  open_demo_settings "heard"
  wait_for "the focus on the tab strip's General tab (heard)" a11y_state 'page tab|General' focused
  tab_until Tab 'slider|Check servers' "Tab does not reach the interval slider"
  for step in Right:30:'30 min' End:0:Manual Home:1:'1 min'; do
    IFS=: read -r key minutes words <<<"$step"
    heard_from_now
    xdotool key "$key"
    expect_heard "^object:property-change:accessible-value -?[0-9]+ slider\\|Check servers = $minutes\$" \
      "$key on the slider telling $minutes minutes"
    expect_heard "^object:property-change:accessible-description -?[0-9]+ slider\\|Check servers = $words\$" \
      "$key on the slider telling \"$words\""
  done
  xdotool key ctrl+Tab ctrl+Tab
  wait_for "the Agents pane (heard)" a11y_state 'page tab|Agents' focused
  path=$("$a11y" dump 2>/dev/null | grep -o 'push button|[^|]*\.claude\.json|' | head -n1 | cut -d'|' -f2) || true
  [ -n "$path" ] || fail "the Agents pane shows no path of Claude Code's: $("$a11y" dump)"
  tab_until Tab "push button|$path" "Tab does not reach $path"
  xdotool key shift+F10
  wait_for "the path's menu (heard)" "$a11y" where 'menu item|Copy Path'
  heard_from_now
  xdotool key Escape
  wait_for "Escape to close the path's menu (heard)" a11y_gone 'menu item|Copy Path'
  expect_heard "$(heard_focus "push button\\|${path//./\\.}")" "the path taking the keyboard back"
  wait_for "the path to have the keyboard again" has_keyboard "push button|$path"
  settings_shown || fail "Escape on the path's menu hid the settings window"
  xdotool key Escape
  wait_for "the next Escape to hide the settings window (heard)" settings_hidden
  stop_torvik
}

# How many focus events for that element (an extended regular expression of "role|name") were
# heard since the mark: a screen reader says the element at each.
focus_heard_count() {
  tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -cE "^focus: -?[0-9]+ $1\$" || true
}
# The name of the row that has the keyboard.
focused_row() { "$a11y" focused 2>/dev/null | grep -m1 '^push button|.*|shown$' | cut -d'|' -f2; }

# heard_card (with the screen reader alone): the keyboard in a server's card and back, step after
# step as a screen reader hears it. Return on a row opens its card, which says whose it is; Tab
# takes the keyboard into it; Down there selects the next server and takes the keyboard to the
# list, where that row alone is heard, once; Escape in a card closes it and gives the keyboard to
# its row, heard so. End reaches the fold of turned-off servers, Return opens it, and Down goes to
# its first row, not to the top of the list. The footer's menu opened by Return says its first item
# once.
part_heard_card() {
  local first second fold_row
  open_demo_panel heard-card
  show_all_servers "heard card"
  click_named 'page tab|Servers'
  wait_for "the Servers tab (heard card)" a11y_state 'page tab|Servers' selected
  xdotool key Down
  wait_for "the row Down selected to have the keyboard (heard card)" selected_row_has_keyboard
  first=$(focused_row)
  heard_from_now
  xdotool key Return
  wait_for "Return to open the row's card (heard card)" card_shown
  expect_heard "Details of ${first%%,*}" "the card say whose it is"
  tab_until Tab 'push button|Check again' "Tab does not reach the card's Check again"
  heard_from_now
  xdotool key Down
  wait_for "Down in the card to give the list the keyboard" selected_row_has_keyboard
  second=$(focused_row)
  [ "$second" != "$first" ] || fail "Down in the card left the keyboard on $first"
  expect_heard "$(heard_focus "push button\\|${second//./\\.}")" "the next row taking the keyboard"
  wait_for "the card to show the next server" sh -c "xdotool search --onlyvisible --name '^${second%%,*}\$'"
  [ "$(focus_heard_count "push button\\|${second//./\\.}")" -eq 1 ] ||
    fail "the next row was heard more than once: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log")"
  ! tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E "$(heard_focus 'push button\|Check again')" >/dev/null ||
    fail "the card's button was heard after Down: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log")"
  # Escape in the card gives the keyboard to its row.
  tab_until Tab 'push button|Check again' "Tab does not reach Check again in the next card"
  heard_from_now
  xdotool key Escape
  wait_for "Escape in the card to close it" card_hidden
  expect_heard "$(heard_focus "push button\\|${second//./\\.}")" "the row taking the keyboard back from its card"
  panel_geometry >/dev/null || fail "Escape in the card closed the panel"
  # The fold of turned-off servers: End, Return, Down.
  heard_from_now
  xdotool key End
  expect_heard "$(heard_focus 'push button\|Turned off, 2 servers')" "the fold taking the keyboard"
  xdotool key Return
  wait_for "Return to open the fold" a11y_state 'push button|Turned off, 2 servers' expanded
  heard_from_now
  xdotool key Down
  wait_for "Down from the open fold to a row" selected_row_has_keyboard
  fold_row=$(focused_row)
  echo "first turned-off row: $fold_row"
  "$a11y" dump 2>/dev/null | grep -A1 -F 'push button|Turned off, 2 servers|' | tail -n1 | grep -F "|$fold_row|" >/dev/null ||
    fail "Down from the open fold went to $fold_row, not the fold's first row: $("$a11y" dump | grep -A3 -F 'Turned off')"
  expect_heard "$(heard_focus "push button\\|${fold_row//./\\.}")" "the fold's first row taking the keyboard"
  # The footer's menu, opened by Return, says its first item once.
  tab_until Tab 'Settings and Quit' "Tab does not reach the footer's menu button (heard card)"
  heard_from_now
  xdotool key Return
  wait_for "Return to open the footer's menu (heard card)" has_keyboard 'menu item|Settings…'
  expect_heard "$(heard_focus 'menu item\|Settings…')" "the footer menu's first item"
  [ "$(focus_heard_count 'menu item\|Settings…')" -eq 1 ] ||
    fail "Settings… was heard more than once: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log")"
  xdotool key Escape
  wait_for "Escape to close the footer's menu (heard card)" a11y_gone 'menu item|Settings…'
  stop_torvik
}
