# Parts of the desktop test: where the keyboard lands, and what a screen reader hears of it, as the
# user hides servers from their cards, leaves a card, answers agents' asks in the card and in the
# ask window, in a real home where servers have asks waiting and tools hidden.

# The step was heard as one move of the keyboard, to that element ("role|name", written out), which
# has it now: nothing between (a control that is gone, the place the keyboard left), nothing
# without a name.
moved_once_to() {
  local element=$1 what=$2 moves
  expect_heard "$(heard_moving_to "$element")" "$what"
  wait_for "$what: the keyboard on $element" keyboard_on "$element"
  moves=$(moves_since_mark)
  [ "$moves" = "$element" ] ||
    fail "$what: heard $(grep -c . <<<"$moves") moves of the keyboard, not one to $element: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E "^(focus|object:state-changed:focused)" | tail -n 30)"
  no_nameless_focus "$what"
}
# One of the shown elements that have the keyboard is that one ("role|name"): of several so named
# (the asks' buttons), the one that has it.
keyboard_on() { "$a11y" focused 2>/dev/null | grep '|shown$' | cut -d'|' -f1,2 | grep -Fx "$1" >/dev/null; }
# Presses the key and waits for the keyboard to reach that element ("role|name").
key_to() {
  xdotool key "$1"
  wait_for "$1 to bring the keyboard to $2 ($3)" keyboard_on "$2"
}
# Shift+Tab, up to a dozen times, each once the one before has moved the keyboard, brings it to the
# card's Hide: from the list or the tab strip, past the panel's first control to the card's last.
back_to_hide() {
  local _
  for _ in $(seq 12); do
    focus_seen=$(focus_now)
    xdotool key shift+Tab
    holds_within 10 focus_moved_from "$focus_seen" || true
    keyboard_on 'push button|Hide' && return 0
  done
  fail "Shift+Tab does not reach $1: $("$a11y" focused)"
}
# The server row that has the keyboard is that server's.
row_of_has_keyboard() { [[ $(row_with_keyboard) == "$1,"* ]]; }

# heard_hide_rounds (with the screen reader alone), in the real home of the keys parts (alpha hides
# a tool, an agent asks about beta): six times, a server's card opened from its row, its Hide
# (reached by Shift+Tab through the panel's tab strip) pressed by keyboard is heard as one move to
# its "Undo hide", and Return there as one move to its row; every third round, Escape on a control
# of the card instead is heard as one move to the server's row. The two servers take turns, so
# that each is hidden twice and left by Escape once.
part_heard_hide_rounds() {
  local round server
  # A window manager gives the keyboard back to the panel's window as the card's goes.
  keys_window_manager=1
  open_keys_panel
  for round in $(seq 6); do
    server=alpha
    [ $((round % 2)) -eq 0 ] && server=beta
    click_named "$server,*"
    wait_for "$server's card (round $round)" card_titled "$server"
    # Back past the panel's tab strip to the card's last control: the panel's window keeps the tab
    # as the control it had last.
    back_to_hide "$server's Hide (round $round)"
    heard_from_here 'push button|Hide'
    if [ $((round % 3)) -eq 0 ]; then
      xdotool key Escape
      wait_for "Escape to close $server's card (round $round)" card_hidden
      expect_heard "$(heard_focus "push button\\|$server, .*")" "Escape in $server's card (round $round)"
      wait_for "the keyboard on $server's row (round $round)" row_of_has_keyboard "$server"
      moved_once_to "push button|$(row_with_keyboard)" "Escape in $server's card (round $round)"
      continue
    fi
    xdotool key Return
    wait_for "Hide to close $server's card (round $round)" card_hidden
    moved_once_to "push button|Undo hide $server" "Hide in $server's card (round $round)"
    heard_from_now
    xdotool key Return
    wait_for "$server's row back (round $round)" "$a11y" where "$server,*"
    moved_once_matching "push button\\|$server, .*" "Return on Undo hide (round $round)"
  done
  stop_torvik
}

# The same, to the element of that role and name given as an extended regular expression.
moved_once_matching() {
  local element=$1 what=$2 moves
  expect_heard "$(heard_focus "$element")" "$what"
  moves=$(moves_since_mark)
  [ "$(grep -c . <<<"$moves")" -eq 1 ] && grep -xE "$element" <<<"$moves" >/dev/null ||
    fail "$what: heard $(grep -c . <<<"$moves") moves of the keyboard, not one to $element: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E "^(focus|object:state-changed:focused)" | tail -n 30)"
  no_nameless_focus "$what"
}
# No "Yes" or "No" of an ask was heard taking the keyboard since the mark.
no_answer_heard() {
  ! grep -E "$(heard_focus 'push button\|(Yes|No)')" <(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log") ||
    fail "$1: a button of an ask took the keyboard"
}
# The name of the shown switch that has the keyboard.
focused_switch() { "$a11y" focused 2>/dev/null | grep -m1 '^check box|.*|shown$' | cut -d'|' -f2; }
# The change a confirmed preview wrote was said: the keyboard is back in the card.
said_done() { heard_since_mark '^object:state-changed:showing 1 notification\|.*: done\.$'; }

# heard_card_no (with the screen reader alone), in the real home of the keys parts with two asks
# about beta (hide get-env, then turn beta off): "No" on the first ask, pressed by keyboard, says
# that the answer was taken and lands on get-env's switch, heard as one move, not on the other
# ask's "Yes"; "No" on the second lands on the switch of beta for all agents. Turned off there and
# confirmed, Down then is heard as one move, to a server's row.
# Shot: card-no-lands-on-switch.png.
part_heard_card_no() {
  local switch cx cy cw ch
  open_keys_panel
  ask_through_helper "$keys_home" '{"action":"turn_off","server":"beta","reason":"not used"}' "$work/ask-off.out"
  click_named 'beta,*'
  wait_for "beta's card" card_titled beta
  wait_for "beta's two asks" sh -c "'$a11y' dump | grep -F 'asks to turn this server off' >/dev/null"
  tab_until Tab 'push button|No' "Tab does not reach the first ask's No"
  heard_from_here 'push button|No'
  xdotool key Return
  expect_heard '^object:state-changed:showing 1 notification\|Answered No: [^|]* asks to hide get-env\. Nothing changes; the agent reads that you said no\.$' \
    "that the No to hiding get-env was taken"
  wait_for "the first ask to leave the card" sh -c "! '$a11y' dump | grep -E '^ *dialog\|[^|]* asks to hide get-env\|' >/dev/null"
  moved_once_to 'check box|get-env switch' "No on the ask to hide get-env"
  no_answer_heard "No on the ask to hide get-env"
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-no-lands-on-switch.png" "$cx" "$cy" "$cw" "$ch"

  tab_until Tab 'push button|No' "Tab does not reach the second ask's No"
  heard_from_here 'push button|No'
  xdotool key Return
  expect_heard '^object:state-changed:showing 1 notification\|Answered No: [^|]* asks to turn this server off\. Nothing changes; the agent reads that you said no\.$' \
    "that the No to turning beta off was taken"
  moved_once_matching 'check box\|[^|]+' "No on the ask to turn beta off"
  no_answer_heard "No on the ask to turn beta off"
  switch=$("$a11y" focused | grep -m1 '^check box|' | cut -d'|' -f2)
  [[ $switch == *"get-env"* ]] && fail "No on the ask to turn beta off landed on a tool's switch: $switch"
  card_shows "check box|$switch|" || fail "the switch that has the keyboard is not beta's card's: $(card_tree)"

  # Off for all agents from the card, confirmed by keyboard; then Down.
  heard_from_now
  xdotool key space
  wait_for "the preview of turning beta off" card_shows 'push button|Turn Off|'
  tab_until Tab 'push button|Turn Off' "Tab does not reach Turn Off"
  heard_from_now
  xdotool key Return
  holds_within 90 said_done || fail "the turning off was never said done: $(tail -n 20 "$work/a11y-events.log")"
  # The switch it flipped has the keyboard again, now named for turning beta on.
  wait_for "the keyboard back on beta's switch" focused_switch
  switch=$(focused_switch)
  heard_from_here "check box|$switch"
  xdotool key Down
  expect_heard "$(heard_focus 'push button\|[^|]+, [^|]+')" "Down after turning beta off"
  wait_for "Down after turning beta off to give a row the keyboard" selected_row_has_keyboard
  moved_once_to "push button|$(row_with_keyboard)" "Down after turning beta off"
  stop_torvik
}

# Whether the shown "Yes" that has the keyboard lies inside the ask titled as that extended regular
# expression says, and inside the window's visible part.
yes_of_ask_has_keyboard() {
  local title=$1 yes dialog _ wx wy ww wh
  yes=$("$a11y" focused 2>/dev/null | grep -m1 '^push button|Yes|.*|shown$' | cut -d'|' -f3) || return 1
  dialog=$("$a11y" dump 2>/dev/null | grep -E "^ *dialog\\|$title\\|" | head -n1 | cut -d'|' -f3)
  [ -n "$yes" ] && [ -n "$dialog" ] || return 1
  read -r _ wx wy ww wh < <(titled_window 'torvik asks you') || return 1
  python3 - "$yes" "$dialog" "$wy" "$wh" <<'PY'
import sys
x, y, w, h = map(int, sys.argv[1].split(","))
dx, dy, dw, dh = map(int, sys.argv[2].split(","))
top, height = int(sys.argv[3]), int(sys.argv[4])
inside = dy <= y and y + h <= dy + dh
seen = top <= y and y + h <= top + height
sys.exit(0 if inside and seen else 1)
PY
}
# Every server of the ask window's home is in the status file.
ask_servers_known() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
sys.exit(0 if len(d["servers"]) >= 5 else 1)' "$1/.local/share/torvik/status.json" 2>/dev/null
}

# heard_ask_window (with the screen reader alone), without a tray, five asks waiting, each about a
# server of its own: the newest ask's notification opens the ask window with the keyboard on that
# ask's "Yes", below the fold of the oldest ones and scrolled into view, heard as one move. Return
# there previews its switch; Escape ends the preview and lands on the same "Yes", heard once. Tab
# to its "No" and Return say that the answer was taken, and the keyboard lands on a named control.
# Shot: ask-window-newest.png.
part_heard_ask_window() {
  local home="$work/ask-window-home" n ax ay aw ah
  start_display
  start_dunst
  need_a11y_bus
  mkdir -p "$home/.cursor" "$home/.config/torvik"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  python3 - "$home/.cursor/mcp.json" "$fixtures/servers/healthy.sh" <<'PY'
import json, sys
json.dump({"mcpServers": {f"s{n}": {"command": sys.argv[2]} for n in range(1, 6)}}, open(sys.argv[1], "w"))
PY
  run_torvik_read "$home"
  wait_for "the panel to open without a tray (ask window)" panel_geometry
  wait_for "the servers in the status file (ask window)" ask_servers_known "$home"
  xdotool key Escape
  wait_for "Escape to close the panel (ask window)" panel_hidden
  for n in 1 2 3 4 5; do
    ask_through_helper "$home" "{\"action\":\"turn_off\",\"server\":\"s$n\",\"reason\":\"ask $n\"}" "$work/ask-$n.out"
    wait_for "the notification of ask $n" dunst_displays_over 0
    # Only the newest ask's notification stays, the one clicked.
    [ "$n" -lt 5 ] && dunstctl close-all
  done
  heard_from_now
  dunstctl action 0
  wait_for "the newest ask's notification to open the ask window" titled_window 'torvik asks you'
  wait_for "the keyboard on the newest ask's Yes, in view" yes_of_ask_has_keyboard '[^|]* asks to turn s5 off'
  moved_once_to 'push button|Yes' "the ask window opened from the newest ask"
  read -r _ ax ay aw ah < <(titled_window 'torvik asks you')
  "$grab" "$shots/ask-window-newest.png" "$ax" "$ay" "$aw" "$ah"

  xdotool key Return
  wait_for "Yes to preview turning s5 off" "$a11y" where 'push button|Turn Off'
  wait_for "the preview to take the keyboard (ask window)" keyboard_shown
  heard_from_here "$("$a11y" focused | grep -m1 '|shown$' | cut -d'|' -f1,2)"
  xdotool key Escape
  wait_for "Escape to end the preview (ask window)" a11y_gone 'push button|Turn Off'
  wait_for "the keyboard back on the Yes it left" yes_of_ask_has_keyboard '[^|]* asks to turn s5 off'
  moved_once_to 'push button|Yes' "Escape on the preview"

  xdotool key Tab
  wait_for "Tab to the newest ask's No" keyboard_on 'push button|No'
  heard_from_here 'push button|No'
  xdotool key Return
  expect_heard '^object:state-changed:showing 1 notification\|Answered No: [^|]* asks to turn s5 off\. Nothing changes; the agent reads that you said no\.$' \
    "that the No in the ask window was taken"
  moved_once_matching 'push button\|[^|]+' "No in the ask window"
  stop_torvik
}

# heard_interval (with the screen reader alone): in the demo's settings window, each arrow on the
# "Check servers" slider is heard as its new value of the slider so named, and nothing else tells
# a value; the Servers tab opened is heard selected once, not once for each of its servers.
part_heard_interval() {
  local key values
  open_demo_settings heard-interval
  wait_for "the focus on the General tab (interval)" a11y_state 'page tab|General' focused
  tab_until Tab 'slider|Check servers' "Tab does not reach the interval slider (interval)"
  for key in Right Right Left End Home; do
    heard_from_now
    xdotool key "$key"
    expect_heard '^object:property-change:accessible-value -?[0-9]+ slider\|Check servers = [0-9]+$' "$key on the slider"
    expect_heard '^object:property-change:accessible-description -?[0-9]+ slider\|Check servers = ' "$key on the slider's words"
    values=$(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E '^object:(property-change:accessible-value|value-changed)') || true
    [ "$(grep -c . <<<"$values")" -eq 1 ] ||
      fail "$key on the slider told a value more than once: $values"
  done
  heard_from_now
  xdotool key ctrl+Tab
  wait_for "the Servers pane (interval)" a11y_state 'page tab|Servers' selected
  expect_heard '^object:state-changed:selected 1 page tab\|Servers$' "the Servers tab selected"
  # What the pane's lists settle on comes in the same moment; the tab is still the last thing heard.
  holds_within 90 last_move_is 'page tab|Servers' || fail "the keyboard left the Servers tab"
  values=$(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E '^object:state-changed:selected 1 ') || true
  [ "$(grep -c . <<<"$values")" -eq 1 ] || fail "opening the Servers tab was heard selecting $(grep -c . <<<"$values") things: $values"
  stop_torvik
}

# Every server of the long home has had its first check.
long_home_checked() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
sys.exit(0 if len(d["servers"]) >= 32 and all(s["state"] not in ("unknown", "checking") for s in d["servers"]) else 1)' \
    "$1/.local/share/torvik/status.json" 2>/dev/null
}
# The "Needs you" heading shows whole inside the server list's box.
needs_you_in_view() {
  "$a11y" dump 2>/dev/null | awk -F'|' '
    /^ *list\|Server list\|/ {split($3, l, ","); top = l[2]; bottom = l[2] + l[4]}
    /^ *heading\|Needs you/ && /\|shown$/ {split($3, h, ","); if (top != "" && h[2] >= top && h[2] + h[4] <= bottom) found = 1}
    END {exit found ? 0 : 1}'
}

# The row the key selected has the keyboard, in view, and was never heard unselected; nothing was
# told of an element that was gone when the screen reader asked (the row left, which the list let
# go as it scrolled far from it).
selected_row_in_view() {
  local row gone
  wait_for "$1 to leave a selected row with the keyboard, in view" selected_row_has_keyboard
  row=$(row_with_keyboard)
  ! heard_since_mark "^object:state-changed:selected 0 push button\\|$(literally "$row")\$" ||
    fail "$1 was heard unselecting the row it selected: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep selected)"
  # (The bridge's own word that the element before lost the keyboard is left aside.)
  gone=$(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E '^[^ ]+ -?[0-9]+ \|' |
    grep -v '^object:state-changed:focused 0 ') || true
  [ -z "$gone" ] || fail "$1 told of $(grep -c . <<<"$gone") elements that were gone when asked: $(head -n 5 <<<"$gone")"
}

# heard_list_ends (with the screen reader alone): a real home of thirty servers that answer and two
# that do not, all shown, so that the list scrolls with "Needs you" at its top. From its first
# row, End and Home, then Control-End and Control-Home, are each heard as one move, never through
# an element that is gone or has no name, to a row in view, selected and never heard unselected;
# back on the first row, its section's heading "Needs you" shows above it, inside the list. The
# last server, found by the search far below the rows in view (no row heard showing or hiding as
# the search narrows the list, nothing heard that is gone) and opened by Return, has the keyboard
# on its row, in view, heard once; Escape on its card has the row heard again; Return in a search
# with no row selected is heard closing the search.
# Shot: panel-list-home.png.
part_heard_list_ends() {
  local home="$work/long-home" key first px py pw ph gone told
  start_display
  start_tray
  need_a11y_bus
  mkdir -p "$home/.cursor" "$home/.config/torvik"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  python3 - "$home/.cursor/mcp.json" "$fixtures/servers" <<'PY'
import json, sys
servers = {f"server-{n:02d}": {"command": sys.argv[2] + "/healthy.sh"} for n in range(1, 31)}
servers["broken-a"] = {"command": sys.argv[2] + "/exits-nonzero.sh"}
servers["broken-b"] = {"command": sys.argv[2] + "/exits-nonzero.sh"}
json.dump({"mcpServers": servers}, open(sys.argv[1], "w"))
PY
  run_torvik_read "$home"
  wait_for "the first check of the long home" long_home_checked "$home"
  open_panel_from_tray "the panel to open (list ends)"
  wait_for "the panel's views on the accessibility bus (list ends)" "$a11y" where 'page tab|Servers'
  click_named 'page tab|Servers'
  wait_for "the Servers tab (list ends)" a11y_state 'page tab|Servers' selected
  show_all_servers "list ends"
  to_tab_strip Servers
  xdotool key Down
  wait_for "Down to select the first row (list ends)" selected_row_has_keyboard
  first=$(row_with_keyboard)
  [[ $first == broken-* ]] || fail "the first row is not one that needs the user: $first"
  for key in End Home ctrl+End ctrl+Home; do
    heard_from_now
    xdotool key "$key"
    if [[ $key == *End ]]; then
      wait_for "$key to leave the first row" sh -c "! '$a11y' focused 2>/dev/null | grep -F 'push button|$first|' >/dev/null"
      wait_for "$key to give a control the keyboard" keyboard_shown
      moved_once_matching '[^|]+\|[^|]+' "$key in the long list"
    else
      expect_heard "$(heard_moving_to "push button|$first")" "$key back to the first row"
      moved_once_to "push button|$first" "$key in the long list"
      wait_for "the Needs you heading above the first row after $key" needs_you_in_view
    fi
    selected_row_in_view "$key"
  done
  read -r px py pw ph < <(panel_geometry)
  "$grab" "$shots/panel-list-home.png" "$px" "$py" "$pw" "$ph"

  # The search finds the last server, far below the rows in view; Down selects it there and Return
  # opens its card: the search closes, and the keyboard lands on its row in the whole list, in view,
  # heard as one move. Escape closes the card and the row is heard again, where the keyboard is.
  xdotool key ctrl+f
  wait_for "Control-F to open the search (list ends)" has_keyboard 'Search servers or tools'
  heard_from_now
  xdotool type --delay 100 server-30
  wait_for "the search to find server-30 alone" a11y_gone 'server-01,*'
  # The rows the narrowing list lets go are told of only where they are still there to be asked,
  # and no row tells that it shows or hides as the list narrows: those it shows for a moment are
  # gone a keystroke later, before a screen reader on a loaded machine asks what showed.
  gone=$(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E ' \|$') || true
  [ -z "$gone" ] || fail "the search told of $(grep -c . <<<"$gone") elements that were gone when asked: $(head -n 5 <<<"$gone")"
  told=$(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" |
    grep -E '^object:state-changed:showing [01] [^|]*\|server-') || true
  [ -z "$told" ] || fail "the search told of $(grep -c . <<<"$told") rows showing or hiding: $(head -n 5 <<<"$told")"
  xdotool key Down
  wait_for "Down to select server-30 in the search" sh -c "'$a11y' describe 'Search servers or tools' | grep -F 'server-30,' >/dev/null"
  heard_from_now
  xdotool key Return
  wait_for "Return in the search to open server-30's card" card_titled server-30
  wait_for "the search to close (list ends)" a11y_gone 'Search servers or tools'
  expect_heard "$(heard_focus 'push button\|server-30, .*')" "Return in the search"
  wait_for "the keyboard on server-30's row" row_of_has_keyboard server-30
  "$a11y" where 'server-30,*' >/dev/null || fail "server-30's row is out of sight: $(server_list_read | tail -n 3)"
  moved_once_to "push button|$(row_with_keyboard)" "Return in the search"
  heard_from_now
  xdotool key Escape
  wait_for "Escape to close server-30's card" card_hidden
  moved_once_to "push button|$(row_with_keyboard)" "Escape on server-30's card, the keyboard in the list"
  # A search that leaves the selected row out, closed by Return: a screen reader hears it closed.
  xdotool key ctrl+f
  wait_for "Control-F to open the search again (list ends)" has_keyboard 'Search servers or tools'
  xdotool type broken-a
  wait_for "the search to leave server-30 out" a11y_gone 'server-30,*'
  heard_from_now
  xdotool key Return
  wait_for "Return to close the search without a row selected" a11y_gone 'Search servers or tools'
  card_hidden || fail "Return with no row selected opened a card"
  expect_heard '^object:state-changed:showing 1 notification\|Search closed\.$' "Return closing the search"
  no_nameless_focus_in_the_part
  stop_torvik
}

# The ask whose title matches the extended regular expression shows whole inside the card's window
# (its box as the dump writes it, within the window's).
ask_in_card_view() {
  local dialog _ cx cy cw ch
  dialog=$(card_tree 2>/dev/null | grep -E "^ *dialog\\|$1\\|" | head -n1 | cut -d'|' -f3)
  [ -n "$dialog" ] || return 1
  read -r cx cy cw ch < <(card_window) || return 1
  python3 - "$dialog" "$cy" "$ch" <<'PY'
import sys
x, y, w, h = map(int, sys.argv[1].split(","))
top, height = int(sys.argv[2]), int(sys.argv[3])
sys.exit(0 if top <= y and y + h <= top + height else 1)
PY
}
# The "Yes" that has the keyboard lies inside the ask of that title (as ask_in_card_view takes it).
yes_of_card_ask_has_keyboard() {
  local yes dialog
  yes=$("$a11y" focused 2>/dev/null | grep -m1 '^push button|Yes|.*|shown$' | cut -d'|' -f3) || return 1
  dialog=$(card_tree 2>/dev/null | grep -E "^ *dialog\\|$1\\|" | head -n1 | cut -d'|' -f3)
  [ -n "$yes" ] && [ -n "$dialog" ] || return 1
  python3 - "$yes" "$dialog" <<'PY'
import sys
x, y, w, h = map(int, sys.argv[1].split(","))
dx, dy, dw, dh = map(int, sys.argv[2].split(","))
sys.exit(0 if dy <= y and y + h <= dy + dh else 1)
PY
}

# heard_ask_notification (with the screen reader alone), in the real home of the keys parts with a
# tray and notifications, beta's card scrolled down to its Hide, where its ask is out of sight:
# - the ask's notification, opened with the panel closed, opens the panel and beta's card, which
#   shows the ask whole (not the place the card was scrolled to before), with the keyboard on its
#   "Yes", heard as one move (not first the panel's list, which goes as the card opens);
# - an agent asking again while the keyboard is there is said ("… asks to turn this server off."),
#   and the keyboard stays where it was;
# - that ask's notification, opened while the panel is open with the keyboard in the Agents tab's
#   list, lands the keyboard on the ask's "Yes" in the card, in view, heard as one move.
# Shots: card-ask-from-notification.png, card-ask-with-panel-open.png.
part_heard_ask_notification() {
  local cx cy cw ch
  keys_notifications=1
  open_keys_panel
  wait_for "the notification of the ask to hide get-env" dunst_displays_over 0
  click_named 'beta,*'
  wait_for "beta's card (ask notification)" card_titled beta
  wait_for "beta's ask in its card" ask_in_card_view '[^|]* asks to hide get-env'
  back_to_hide "beta's Hide (ask notification)"
  ! ask_in_card_view '[^|]* asks to hide get-env' || fail "beta's card did not scroll down to its Hide: $(card_tree)"
  xdotool key Escape
  wait_for "Escape to close beta's card (ask notification)" card_hidden
  xdotool key Escape
  wait_for "Escape to close the panel (ask notification)" panel_hidden

  heard_from_now
  dunstctl action 0
  wait_for "the ask's notification to open the panel" panel_geometry
  wait_for "the ask's notification to open beta's card" card_titled beta
  wait_for "the keyboard on the ask's Yes (panel closed)" yes_of_card_ask_has_keyboard '[^|]* asks to hide get-env'
  ask_in_card_view '[^|]* asks to hide get-env' || fail "the ask is not in the card's view: $(card_tree)"
  moved_once_to 'push button|Yes' "the ask's notification opened with the panel closed"
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-ask-from-notification.png" "$cx" "$cy" "$cw" "$ch"

  # The keyboard on that "Yes", an agent asks again. (Only the new ask's notification shows.)
  dunstctl close-all
  wait_for "the notifications to close" sh -c '[ "$(dunstctl count displayed)" -eq 0 ]'
  heard_from_now
  ask_through_helper "$keys_home" '{"action":"turn_off","server":"beta","reason":"not used"}' "$work/ask-off.out"
  expect_heard '^object:state-changed:showing 1 notification\|[^|]* asks to turn this server off\.$' \
    "the new ask said as it came"
  [ -z "$(moves_since_mark)" ] || fail "the new ask moved the keyboard: $(moves_since_mark)"
  keyboard_on 'push button|Yes' || fail "the new ask took the keyboard from Yes: $("$a11y" focused)"

  # The panel open with the keyboard in the Agents tab's list: the new ask's notification.
  wait_for "the notification of the ask to turn beta off" dunst_displays_over 0
  xdotool key Escape
  wait_for "Escape to close beta's card (asked again)" card_hidden
  xdotool key ctrl+Tab
  wait_for "Control-Tab to the Agents tab (ask notification)" a11y_state 'page tab|Agents' selected
  wait_for "the keyboard in the Agents list" sh -c "'$a11y' focused | grep -E '^list\|Agent list\|' >/dev/null"
  heard_from_here 'list|Agent list'
  dunstctl action 0
  wait_for "the notification to show beta's card" card_titled beta
  wait_for "the keyboard on the ask's Yes (panel open)" yes_of_card_ask_has_keyboard '[^|]* asks to turn this server off'
  ask_in_card_view '[^|]* asks to turn this server off' || fail "the ask is not in the card's view: $(card_tree)"
  moved_once_to 'push button|Yes' "the ask's notification opened with the panel open"
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-ask-with-panel-open.png" "$cx" "$cy" "$cw" "$ch"
  stop_torvik
}
