# Parts of the desktop test: keys that must act where the user is, pressed as a screen reader user
# presses them, with what the screen reader hears at each: on the card's controls in a real home,
# and in the demo's long list of servers.

# --- what a step was heard as ---------------------------------------------------------------------
# The focus events heard since the mark, one a line ("role|name").
focus_heard_since_mark() {
  tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | sed -n 's/^focus: -\{0,1\}[0-9]* //p'
}
# The step moved the keyboard once, to the element of that role and name (an extended regular
# expression of "role|name"): it is heard taking the focus, and no other element is.
heard_once() {
  local heard
  expect_heard "^focus: -?[0-9]+ $1\$" "$2 as a focus move to $1"
  heard=$(focus_heard_since_mark)
  [ "$(grep -c . <<<"$heard")" -eq 1 ] ||
    fail "$2 was heard as more than one focus move: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | tail -n 40)"
}
# The text as an extended regular expression that matches it alone.
re_escape() { sed 's/[][\.*^$(){}?+|/]/\\&/g' <<<"$1"; }
# No element was heard taking the focus without a name, in the whole part.
no_nameless_focus_in_the_part() {
  local nameless
  nameless=$(grep -n -B4 -A2 -E '^(focus: -?[0-9]+|object:state-changed:focused 1) [^|]*\|$' "$work/a11y-events.log") ||
    return 0
  fail "an element without a name was heard taking the focus: $nameless"
}
# Whether what has the keyboard is that element (an extended regular expression of "role|name"),
# and nothing else is but the list that holds it as its selected row.
keyboard_is() {
  local focused
  focused=$("$a11y" focused 2>/dev/null | grep '|shown$' | cut -d'|' -f1,2) || return 1
  grep -xE "$1" <<<"$focused" >/dev/null || return 1
  [ -z "$(grep -vxE "$1" <<<"$focused" | grep -v '^list|' || true)" ]
}

# --- a real home: two servers, one hiding a tool, the next asked about ----------------------------
keys_home="$work/keys-home"
keys_status="$keys_home/.local/share/torvik/status.json"
both_checked() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
states={s["name"]: s["state"] for s in d["servers"]}
sys.exit(0 if states.get("alpha") == "healthy" and states.get("beta") == "healthy" else 1)' "$keys_status"
}
# The reference server twice, as alpha and beta, in Claude Code's and Codex's files; alpha hides echo
# in both, so its card has the fold "Hidden · 1". torvik started on them, its welcome closed, the
# first check done, an agent asking about beta, and the panel opened from the tray on its Servers
# tab with every server shown.
open_keys_panel() {
  start_display
  start_tray
  # Under a window manager where the part asks for one, and with the asks' notifications.
  [ -z "${keys_window_manager:-}" ] || start_openbox
  [ -z "${keys_notifications:-}" ] || start_dunst
  need_a11y_bus
  need_e2e_peers
  mkdir -p "$keys_home/.codex" "$keys_home/.claude"
  cat >"$keys_home/.codex/config.toml" <<TOML
[mcp_servers.alpha]
command = "node"
args = ["$everything", "stdio"]
disabled_tools = ["echo"]

[mcp_servers.beta]
command = "node"
args = ["$everything", "stdio"]
TOML
  cat >"$keys_home/.claude.json" <<JSON
{"mcpServers": {"alpha": {"command": "node", "args": ["$everything", "stdio"]},
                "beta": {"command": "node", "args": ["$everything", "stdio"]}}}
JSON
  echo '{"permissions": {"deny": ["mcp__alpha__echo"]}}' >"$keys_home/.claude/settings.json"
  run_torvik_read "$keys_home"
  close_welcome "the keys run"
  wait_for "the servers' first check (keys)" both_checked
  ask_through_helper "$keys_home" '{"action":"hide_tool","server":"beta","tool":"get-env","reason":"not needed"}' \
    "$work/ask.out"
  open_panel_from_tray "the panel to open in the keys run"
  wait_for "the panel's views on the accessibility bus (keys)" "$a11y" where 'page tab|Servers'
  click_named 'page tab|Servers'
  wait_for "the Servers tab (keys)" a11y_state 'page tab|Servers' selected
  show_all_servers keys
  wait_for "beta's row, asked about" beta_asked
}
beta_asked() { "$a11y" dump 2>/dev/null | grep -E '^ *push button\|beta, [^|]*asks you[^|]*\|.*\|shown$' >/dev/null; }
card_titled() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# heard_card_keys (with the screen reader alone): keys pressed on the card's controls act on what
# the user sees and are heard once each.
# - Up on a control of alpha's card (the open fold of hidden tools, its "Show all 1" button, the
#   switch of echo inside), the server above beta asking something (under "Needs you", for its
#   ask): the keyboard goes to the list with beta's row selected, heard once, and never to a
#   control of beta's card (its ask's "Yes"): each control twice, Down taking the keyboard back to
#   alpha each time.
# - Control-F on the card's "Pin" opens the search with the keyboard in its field, heard once, and
#   what is typed next is the query.
# No element is heard taking the focus without a name.
part_heard_card_keys() {
  local round
  open_keys_panel
  click_named 'alpha,*'
  wait_for "alpha's card" card_titled alpha
  wait_for "the fold of hidden tools in alpha's card" card_shows 'push button|Hidden · 1|'

  for round in $(seq 6); do
    tab_until shift+Tab 'push button|Hidden · 1' "Shift+Tab does not reach the fold of hidden tools (round $round)"
    if ! a11y_state 'push button|Hidden · 1' expanded; then
      xdotool key Return
      wait_for "the fold of hidden tools to open (round $round)" a11y_state 'push button|Hidden · 1' expanded
    fi
    case $((round % 3)) in
    1) tab_until Tab 'check box|echo switch' "Tab does not reach echo's switch (round $round)" ;;
    2) tab_until Tab 'push button|Show all 1' "Tab does not reach Show all 1 (round $round)" ;;
    esac
    heard_from_now
    xdotool key Up
    wait_for "Up in alpha's card to show beta's (round $round)" card_titled beta
    wait_for "Up in the card to give beta's row the keyboard (round $round)" keyboard_is 'push button\|beta, .*'
    card_shows 'push button|Yes|' || fail "beta's card shows no ask (round $round): $(card_tree)"
    heard_once 'push button\|beta, .*' "Up in alpha's card (round $round)"
    xdotool key Down
    wait_for "Down to show alpha's card (round $round)" card_titled alpha
    wait_for "Down to give alpha's row the keyboard (round $round)" keyboard_is 'push button\|alpha, .*'
  done

  # Control-F on "Pin": the search field has the keyboard, and takes what is typed.
  tab_until shift+Tab 'push button|Pin' "Shift+Tab does not reach the card's Pin"
  heard_from_now
  xdotool key ctrl+f
  wait_for "Control-F in the card to give the search field the keyboard" keyboard_is '[^|]+\|Search servers or tools'
  heard_once '[^|]+\|Search servers or tools' "Control-F in the card"
  xdotool type alp
  wait_for "what was typed to narrow the list" a11y_gone 'beta,*'
  "$a11y" where 'alpha,*' >/dev/null || fail "the search lost alpha: $("$a11y" dump | grep '|shown$')"
  ! grep -E "$(heard_focus 'push button\|(Yes|No)')" "$work/a11y-events.log" ||
    fail "a control of beta's ask was heard taking the keyboard"
  no_nameless_focus_in_the_part
  stop_torvik
}

# heard_card_controls (with the screen reader alone), in alpha's card:
# - a "Used by" row is heard as its agent's file; Return, Space and Shift+F10 each open its menu,
#   heard as one move to its first item, also the second time (not first the row again), and
#   Escape as one move back to the row;
# - the switch for all agents is heard as "All 2 agents", checked while the server is on;
# - "+N more" of the card's tools, opened by Return, is heard expanded as "Show less", and Tab goes
#   on to the first tool it shows;
# - in the preview of hiding a tool, both agents unticked: "Hide in 0 agents" is unavailable (not
#   enabled, and Tab passes it, from Cancel to the panel's tab strip) and says why, as the preview
#   shows.
# No element is heard taking the focus without a name.
part_heard_card_controls() {
  local first_more more key used='push button|Claude Code, ~/.claude.json, 1 tool hidden'
  open_keys_panel
  click_named 'alpha,*'
  wait_for "alpha's card (card controls)" card_titled alpha

  # Claude Code's row of "Used by" and its menu.
  tab_until Tab "$used" "Tab does not reach Claude Code's row of Used by"
  for key in Return space shift+F10 Return; do
    heard_from_here "$used"
    xdotool key "$key"
    wait_for "$key on the row to open its menu" has_keyboard 'menu item|Show in File Manager'
    heard_once 'menu item\|Show in File Manager' "$key on Claude Code's row"
    heard_from_here 'menu item|Show in File Manager'
    xdotool key Escape
    wait_for "Escape to close the row's menu ($key)" a11y_gone 'menu item|Show in File Manager'
    heard_once "$(re_escape "$used")" "Escape on the row's menu ($key)"
  done

  # The switch for all agents.
  tab_until Tab 'check box|All 2 agents' "Tab does not reach the switch for all agents"
  a11y_state 'check box|All 2 agents' checked || fail "the switch for all agents is not heard on: $("$a11y" states 'check box|All 2 agents')"

  # "+N more" of alpha's tools: Return opens it, heard expanded as "Show less"; Tab goes on to the
  # first tool it shows, the next shown below it.
  first_more=$("$a11y" dump 2>/dev/null | grep -o 'push button|+[0-9]* more|' | head -n1 | cut -d'|' -f2)
  [ -n "$first_more" ] || fail "alpha's card folds no tools: $(card_tree)"
  tab_until Tab "push button|$first_more" "Tab does not reach $first_more"
  heard_from_now
  xdotool key Return
  wait_for "Return to open $first_more" a11y_state 'push button|Show less' expanded
  expect_heard '^object:state-changed:expanded 1 push button\|Show less$' "Show less open"
  keyboard_is 'push button\|Show less' || fail "Show less does not keep the keyboard: $("$a11y" focused)"
  more=$(card_tree | sed -n '/push button|Show less|/,$p' | grep -m1 -o 'check box|[^|]* switch') ||
    fail "Show less shows no tool below it: $(card_tree)"
  heard_from_now
  xdotool key Tab
  wait_for "Tab from Show less to the first tool it shows" keyboard_is "$(re_escape "$more")"
  heard_once "$(re_escape "$more")" "Tab from Show less"

  # A tool's preview with both agents unticked: its confirm button is unavailable and says why.
  tab_until Tab 'check box|get-env switch' "Tab does not reach get-env's switch"
  xdotool key space
  wait_for "the preview of hiding get-env" card_shows 'heading|Hide get-env in alpha?|'
  wait_for "the preview to take the keyboard (keys)" keyboard_is 'check box\|Claude Code'
  xdotool key space
  wait_for "Claude Code unticked" sh -c "! \"$a11y\" states 'check box|Claude Code' | grep -qx checked"
  tab_until Tab 'check box|Codex / ChatGPT desktop' "Tab does not reach Codex's tick"
  xdotool key space
  wait_for "the confirm button for no agent" card_shows 'push button|Hide in 0 agents|'
  ! a11y_state 'push button|Hide in 0 agents' enabled ||
    fail "Hide in 0 agents is heard enabled: $("$a11y" states 'push button|Hide in 0 agents')"
  described_as 'push button|Hide in 0 agents' '^push button\|Hide in 0 agents\|Nothing to write: tick at least one agent above\.$' \
    "Hide in 0 agents does not say why it is unavailable"
  card_shows 'label|Nothing to write: tick at least one agent above.|' || fail "the preview does not say why: $(card_tree)"
  # Tab passes it: from Cancel, the card's last control then, on to the panel's first.
  tab_until Tab 'push button|Cancel' "Tab does not reach Cancel"
  heard_from_now
  xdotool key Tab
  wait_for "Tab from Cancel to pass Hide in 0 agents" keyboard_is 'page tab\|Servers'
  heard_once 'page tab\|Servers' "Tab from Cancel"
  no_nameless_focus_in_the_part
  stop_torvik
}

# heard_panel_keys (with the screen reader alone), in the demo's list of servers, longer than the
# panel: Home, End and Home, then Control-Home, Control-End and Control-Home, end on the first row,
# in sight and heard once, although End had taken the keyboard to the fold below and left the row
# selected. Page Down and Page Up are heard as one move, the new row selected and the row left
# unselected. In the Agents tab End, Home and Page Down move as in the Servers tab, each heard once.
# A server hidden from its row's menu hands the keyboard to its "Undo hide", whose Return undoes the
# hide: the server's row is back with the keyboard, each heard once.
part_heard_panel_keys() {
  local key first hidden before row first_agent
  open_demo_panel panel-keys
  show_all_servers "panel keys"
  click_named 'page tab|Servers'
  wait_for "the Servers tab (panel keys)" a11y_state 'page tab|Servers' selected
  # Down selects the first row, which Home keeps; End goes to the fold, far below it.
  xdotool key Down
  wait_for "Down to give the list the keyboard (panel keys)" selected_row_has_keyboard
  first=$(focused_row)
  for key in Home ctrl+Home; do
    xdotool key "$key" "${key%Home}End"
    wait_for "${key%Home}End to reach the fold" keyboard_is 'push button\|Turned off, 2 servers'
    wait_for "the first row out of sight below the fold" a11y_gone "push button|$first"
    heard_from_now
    xdotool key "$key"
    wait_for "$key back to the first row" keyboard_is "push button\\|$(re_escape "$first")"
    "$a11y" where "push button|$first" >/dev/null || fail "$key left $first out of sight: $("$a11y" dump | grep -F "$first")"
    heard_once "push button\\|$(re_escape "$first")" "$key back onto the selected row"
  done

  # Page Down and Page Up move the selection a page, heard as one move: the row left is heard
  # unselected and the new one selected, though it was out of sight as it was selected.
  for key in Next Prior; do
    before=$(focused_row)
    heard_from_now
    xdotool key "$key"
    wait_for "$key to move the selection" sh -c "! '$a11y' focused 2>/dev/null | grep -F 'push button|$before|' >/dev/null"
    wait_for "$key to give a row the keyboard" selected_row_has_keyboard
    row=$(focused_row)
    heard_once "push button\\|$(re_escape "$row")" "$key"
    expect_heard "^object:state-changed:selected 1 push button\\|$(re_escape "$row")\$" "$key select the new row"
    expect_heard "^object:state-changed:selected 0 push button\\|$(re_escape "$before")\$" "$key leave the row"
    ! heard_since_mark "^object:state-changed:selected 0 push button\\|$(re_escape "$row")\$" ||
      fail "$key was heard unselecting the row it selected: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep selected)"
  done

  # The Agents tab's list takes the same keys: End, Home and Page Down, each heard as one move.
  xdotool key ctrl+Tab
  wait_for "Control-Tab to the Agents tab (panel keys)" a11y_state 'page tab|Agents' selected
  wait_for "the Agents list with the keyboard (panel keys)" keyboard_is 'list\|Agent list'
  xdotool key Down
  wait_for "Down to select the first agent" sh -c "'$a11y' focused | grep -E '^push button\\|' >/dev/null"
  first_agent=$("$a11y" focused | grep -m1 '^push button|.*|shown$' | cut -d'|' -f2)
  for key in End Home Next; do
    before=$("$a11y" focused | grep -m1 '^push button|.*|shown$' | cut -d'|' -f2)
    heard_from_now
    xdotool key "$key"
    wait_for "$key in the Agents list to move the keyboard" sh -c "'$a11y' focused | grep -E '^push button\\|' | grep -vF 'push button|$before|' >/dev/null"
    row=$("$a11y" focused | grep -m1 '^push button|.*|shown$' | cut -d'|' -f2)
    [ "$key" != Home ] || [ "$row" = "$first_agent" ] || fail "Home in the Agents list went to $row, not $first_agent"
    heard_once "push button\\|$(re_escape "$row")" "$key in the Agents list"
  done
  xdotool key ctrl+Tab
  wait_for "Control-Tab back to the Servers tab (panel keys)" a11y_state 'page tab|Servers' selected
  xdotool key Home
  wait_for "Home to the first row again (panel keys)" keyboard_is "push button\\|$(re_escape "$first")"

  # "Undo hide", then Return on it.
  xdotool key Down
  wait_for "Down to the second row (panel keys)" selected_row_has_keyboard
  hidden=$(focused_row)
  xdotool key shift+F10
  wait_for "the row's menu (panel keys)" "$a11y" where 'menu item|Hide this server'
  heard_from_now
  "$a11y" press 'menu item|Hide this server' || fail "Hide this server takes no press"
  wait_for "Undo hide to take the keyboard" keyboard_is "push button\\|Undo hide ${hidden%%,*}"
  expect_heard "$(heard_focus "push button\\|Undo hide ${hidden%%,*}")" "Undo hide taking the keyboard"
  heard_once "push button\\|Undo hide ${hidden%%,*}" "the hide"
  heard_from_now
  xdotool key Return
  wait_for "Return on Undo hide to give its row the keyboard" keyboard_is "push button\\|${hidden%%,*}, .*"
  heard_once "push button\\|${hidden%%,*}, .*" "Return on Undo hide"
  a11y_gone 'Undo hide' || fail "Undo hide is still offered after it undid: $("$a11y" dump | grep Undo)"
  no_nameless_focus_in_the_part
  stop_torvik
}
