# Parts of the desktop test: what a screen reader hears as the keyboard comes into the panel's list
# from outside it, as the panel opens again, as the footer's menu leads elsewhere, as a card hides
# its server, at starts without a tray, and as the settings copy; and the order in which it reads
# a list a check changed and a server's asks.

# The keyboard's moves heard since the mark, one a line: the "role|name" of each focus event (the
# bridge tells each move as a focus event, besides the focused states it changes).
moves_since_mark() { tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | sed -n -E 's/^focus: -?[0-9]+ //p'; }
# The text as an extended regular expression that matches it alone.
literally() { sed -E 's/[][\.*^$(){}?+|/]/\\&/g' <<<"$1"; }
# Nothing took the keyboard without a name since the mark (a screen reader has nothing to say of
# it, or says what it read last).
no_nameless_focus() {
  local nameless
  nameless=$(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" |
    grep -E '^(focus: -?[0-9]+|object:state-changed:focused 1) [^|]*\|$') || true
  [ -z "$nameless" ] || fail "$1: a focus without a name was heard: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log")"
}
# A focus move to that element ("role|name" as the dump writes it), as expect_heard takes it.
heard_moving_to() { heard_focus "$(literally "$1")"; }
# Once the move to that element was heard (expect_heard): it has the keyboard now, and the keyboard
# moved once since the mark, to it alone, with no focus without a name. A move heard before it (a
# row selected before, a list the panel had) or on its way (a control the keyboard passed) fails.
heard_alone() {
  local element=$1 what=$2 moves
  wait_for "$what: the keyboard on $element" has_keyboard "$element"
  moves=$(moves_since_mark)
  [ "$moves" = "$element" ] ||
    fail "$what: the keyboard was heard moving $(grep -c . <<<"$moves") times, not once to $element: $moves"
  no_nameless_focus "$what"
}
# The last move of the keyboard the listener logged was to that element.
last_move_is() { [ "$(sed -n -E 's/^focus: -?[0-9]+ //p' "$work/a11y-events.log" | tail -n1)" = "$1" ]; }
# Marks where the next step starts once the listener has logged the keyboard's move to that element,
# which has it: its events come over the bus a moment after the keyboard moved, and a move logged
# late would count as the next step's.
heard_from_here() {
  holds_within 90 last_move_is "$1" ||
    fail "the keyboard's move to $1 was never heard: $(grep '^focus: ' "$work/a11y-events.log" | tail -n 5)"
  heard_from_now
}
# The server row that has the keyboard, as the dump names it.
row_with_keyboard() { "$a11y" focused 2>/dev/null | grep -m1 '^push button|.*|shown$' | cut -d'|' -f2; }

# heard_moves (with the screen reader alone): in a demo panel, one arrow brings the keyboard into
# the server list from the tab strip (twice: with no row selected, and with one) and from a footer
# button, and the row it selects is heard alone, not the row selected before; the panel opened again
# by its shortcut is heard as the Agents list alone, not first the list it closed on; a search under
# the needs-you filter that finds only a server the filter leaves out says that the filter hides it,
# with the keyboard still in the field; Settings… of the footer's menu is heard, then the settings
# window's General tab, and nothing between.
part_heard_moves() {
  local row before way
  open_demo_panel heard-moves
  click_named 'page tab|Servers'
  wait_for "the Servers tab (heard moves)" a11y_state 'page tab|Servers' selected
  for way in "tab strip" "tab strip again" "footer button"; do
    before=$(row_with_keyboard) || true
    if [ "$way" = "footer button" ]; then
      tab_until Tab 'push button|Search (Ctrl+F)' "Tab does not reach the footer's search button"
      heard_from_here 'push button|Search (Ctrl+F)'
    else
      to_tab_strip Servers
      heard_from_here 'page tab|Servers'
    fi
    xdotool key Down
    wait_for "Down on the $way to give a row of the list the keyboard" selected_row_has_keyboard
    row=$(row_with_keyboard)
    [ "$row" != "$before" ] || fail "Down on the $way left the selection on $row"
    expect_heard "$(heard_moving_to "push button|$row")" "Down on the $way"
    heard_alone "push button|$row" "Down on the $way"
  done

  for way in first second; do
    xdotool key Escape
    wait_for "Escape to close the panel ($way)" panel_hidden
    heard_from_now
    xdotool key ctrl+alt+m
    wait_for "the shortcut to open the panel again ($way)" panel_geometry
    expect_heard "$(heard_moving_to "list|Agent list")" "the panel opened again by its shortcut ($way)"
    heard_alone "list|Agent list" "the panel opened again by its shortcut ($way)"
  done

  # The demo opens on what needs the user; playwright answers normally.
  wait_for "the needs-you filter (heard moves)" needs_you_only
  xdotool key ctrl+Tab
  wait_for "Control-Tab to show the servers (heard moves)" a11y_state 'page tab|Servers' selected
  xdotool key ctrl+f
  wait_for "Control-F to open the search (heard moves)" has_keyboard 'Search servers or tools'
  heard_from_now
  xdotool type playwright
  expect_heard '^object:state-changed:showing 1 notification\|Nothing that needs you matches “playwright”\. 1 server that matches is hidden by the filter\.$' \
    "that the filter hides the server the search finds"
  "$a11y" where 'link|Show all servers' >/dev/null || fail "the list offers no way to all servers: $("$a11y" dump)"
  has_keyboard 'Search servers or tools' || fail "the search field lost the keyboard: $("$a11y" focused)"
  xdotool key Escape
  wait_for "Escape to close the search (heard moves)" a11y_gone 'Search servers or tools'

  tab_until Tab 'push button|Settings and Quit' "Tab does not reach the footer's menu button (heard moves)"
  xdotool key Return
  wait_for "Return to open the footer's menu (heard moves)" has_keyboard 'menu item|Settings…'
  heard_from_here 'menu item|Settings…'
  xdotool key Return
  wait_for "Settings… to open the settings window (heard moves)" settings_shown
  expect_heard "$(heard_moving_to "page tab|General")" "the settings window opened by the footer's menu"
  heard_alone "page tab|General" "the settings window opened by the footer's menu"
  wait_for "the panel to close as its menu led elsewhere" panel_hidden
  stop_torvik
}

# heard_card_hide (with the screen reader alone): a server hidden with the Hide button of its card,
# pressed by keyboard, hands the keyboard to "Undo hide" of that server, heard alone: neither the
# hidden server's row nor the control the panel had before is heard. The server is broken, so it
# stays in "Needs you", as "Undo hide" says. Return on it says that the server is shown again and
# lands on its row, heard as one move. Quit of the footer's menu ends torvik without a focus heard
# on the way that has no name.
part_heard_card_hide() {
  local status=0 server
  open_demo_panel heard-card-hide
  click_named 'page tab|Servers'
  wait_for "the Servers tab (card hide)" a11y_state 'page tab|Servers' selected
  xdotool key Down
  wait_for "a row to have the keyboard (card hide)" selected_row_has_keyboard
  server=$(row_with_keyboard)
  server=${server%%,*}
  "$a11y" where "push button|$server, Broken*" >/dev/null || fail "the first row is not a broken server's: $server"
  xdotool key Return
  wait_for "Return to open the row's card (card hide)" card_shown
  tab_until Tab 'push button|Hide' "Tab does not reach the card's Hide"
  heard_from_here 'push button|Hide'
  xdotool key Return
  wait_for "Hide to close the card" card_hidden
  expect_heard "$(heard_moving_to "push button|Undo hide $server")" "the card's Hide"
  heard_alone "push button|Undo hide $server" "the card's Hide"
  described_as "push button|Undo hide $server" "^push button\|Undo hide $server\|$server is hidden, but stays in Needs you while it is broken\$" \
    "Undo hide does not say that the broken server stays"
  "$a11y" where "push button|$server, Broken*" >/dev/null || fail "the broken server left Needs you: $(server_list_read)"
  heard_from_now
  xdotool key Return
  expect_heard "^object:state-changed:showing 1 notification\|$server is shown again\.\$" "Undo hide say the server is shown again"
  moved_once_matching "push button\|$server, .*" "Return on Undo hide $server"

  tab_until Tab 'push button|Settings and Quit' "Tab does not reach the footer's menu button (card hide)"
  xdotool key Return
  wait_for "Return to open the footer's menu (card hide)" has_keyboard 'menu item|Settings…'
  tab_until Down 'menu item|Quit torvik' "Down does not reach Quit torvik"
  heard_from_here 'menu item|Quit torvik'
  xdotool key Return
  # Ended, or a zombie not yet waited for.
  wait_for "Quit torvik to end torvik" sh -c "case \$(ps -o stat= -p $torvik_pid) in ''|Z*) exit 0 ;; esac; exit 1"
  wait "$torvik_pid" || status=$?
  [ "$status" -eq 0 ] || fail "torvik ended with status $status after Quit torvik"
  no_nameless_focus "Quit torvik"
}

# heard_no_tray_starts (with the screen reader alone): three starts without a tray, each in a home of
# its own, open the panel with the keyboard on the Agents list, heard alone: not first the footer's
# line, where the keyboard went while the list had no rows yet.
part_heard_no_tray_starts() {
  local start
  start_display
  need_a11y_bus
  for start in 1 2 3; do
    mkdir -p "$work/no-tray-$start"
    heard_from_now
    run_torvik_read "$work/no-tray-$start" --demo
    wait_for "the panel of start $start to open without a tray" panel_geometry
    expect_heard "$(heard_moving_to "list|Agent list")" "start $start without a tray"
    heard_alone "list|Agent list" "start $start without a tray"
    stop_torvik
  done
}

# heard_settings_copy (with the screen reader alone): in the demo's settings window, a config path
# copied from its menu reaches the clipboard with the home folder written out, and says "Copied"
# (its description) once the keyboard is back on it; a copy button of the Connect tab is named
# "Copied" while it shows its mark, then by its own name again.
part_heard_settings_copy() {
  # The demo writes its config paths from the home folder, "~" and all; a file says whose it is.
  # shellcheck disable=SC2088
  local path="Claude Code: ~/.claude.json"
  open_demo_settings heard-copy
  wait_for "the focus on the General tab (settings copy)" a11y_state 'page tab|General' focused
  xdotool key ctrl+Tab ctrl+Tab
  wait_for "the Agents pane (settings copy)" a11y_state 'page tab|Agents' focused
  tab_until Tab "push button|$path" "Tab does not reach $path"
  xdotool key shift+F10
  wait_for "the path's menu (settings copy)" has_keyboard 'menu item|Show in File Manager'
  xdotool key Down
  wait_for "Down to reach Copy Path" has_keyboard 'menu item|Copy Path'
  heard_from_now
  xdotool key Return
  expect_heard "^object:property-change:accessible-description -?[0-9]+ push button\\|$(literally "$path") = Copied\$" \
    "the copied path say Copied"
  has_keyboard "push button|$path" || fail "the keyboard is not back on the path: $("$a11y" focused)"
  wait_for "the path on the clipboard" sh -c "[ \"\$(xclip -o -selection clipboard)\" = '$work/menu-home/.claude.json' ]"

  xdotool key ctrl+Tab
  wait_for "the Connect pane (settings copy)" a11y_state 'page tab|Connect' focused
  tab_until Tab 'push button|Copy JSON for Cline' "Tab does not reach Copy JSON for Cline"
  heard_from_now
  xdotool key space
  expect_heard '^object:property-change:accessible-name -?[0-9]+ push button\|Copied$' "Copy JSON for Cline say Copied"
  wait_for "Cline's JSON on the clipboard" sh -c 'xclip -o -selection clipboard | grep -q mcpServers'
  wait_for "the copy button's own name again" "$a11y" where 'push button|Copy JSON for Cline'
  stop_torvik
}

# A stand-in MCP server: answers the handshake and lists one tool, "ping"; once the file named by its
# second argument exists it quits at start, as a broken server does.
write_order_server() {
  cat >"$1" <<'PY'
import json, os, sys
if os.path.exists(sys.argv[1]):
    sys.exit(1)
for line in sys.stdin:
    message = json.loads(line)
    if "id" not in message:
        continue
    if message.get("method") == "initialize":
        result = {"protocolVersion": message["params"]["protocolVersion"], "capabilities": {"tools": {}},
                  "serverInfo": {"name": "order", "version": "1"}}
    elif message.get("method") == "tools/list":
        result = {"tools": [{"name": "ping", "inputSchema": {"type": "object"}}]}
    else:
        result = {}
    print(json.dumps({"jsonrpc": "2.0", "id": message["id"], "result": result}), flush=True)
PY
}
# The status file says the server is in that state.
order_server_is() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
sys.exit(0 if any(s["name"] == sys.argv[2] and s["state"] == sys.argv[3] for s in d["servers"]) else 1)' \
    "$1/.local/share/torvik/status.json" "$2" "$3"
}
# The shown headings and rows of the server list in the order a screen reader reads them, with
# their tops on screen: "top role|name".
server_list_read() {
  "$a11y" dump 2>/dev/null | awk -F'|' '
    /^    list\|Server list\|/ {on = 1; next}
    on && !/^      / {on = 0}
    on && /^      [^ ]/ && /\|shown$/ {split($3, box, ","); sub(/^ +/, "", $1); print box[2], $1 "|" $2}'
}
# Read top to bottom: each top no higher than the one before (both sections with their rows).
read_top_down() {
  local read
  read=$(server_list_read)
  [ "$(grep -c . <<<"$read")" -ge 4 ] && awk 'NR > 1 && $1 < last {exit 1} {last = $1}' <<<"$read"
}

# read_order: a real home with three servers (stand-ins that answer the handshake). Two asks an
# agent files about one of them a moment apart are listed in its card in the order they were
# asked, and put it under "Needs you" while they wait. With all servers shown (the user's choice),
# a server that a check of all servers finds broken moves into "Needs you", a section at the top
# of the list, above the asked one: the list is read top to bottom, that section first.
part_read_order() {
  local home="$work/order-home" x
  start_display
  start_tray
  start_dunst
  need_a11y_bus
  mkdir -p "$home/.config/torvik"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  write_order_server "$home/server.py"
  cat >"$home/.claude.json" <<JSON
{"mcpServers": {
  "alpha": {"command": "python3", "args": ["$home/server.py", "$home/alpha-fails"]},
  "beta": {"command": "python3", "args": ["$home/server.py", "$home/beta-fails"]},
  "gamma": {"command": "python3", "args": ["$home/server.py", "$home/gamma-fails"]}}}
JSON
  run_torvik_read "$home"
  for x in alpha beta gamma; do
    wait_for "$x to answer" order_server_is "$home" "$x" healthy
  done
  ask_through_helper "$home" '{"action":"turn_off","server":"alpha","reason":"first"}' "$work/ask-first.out"
  ask_through_helper "$home" '{"action":"hide_tool","server":"alpha","tool":"ping","reason":"second"}' "$work/ask-second.out"

  open_panel_from_tray "the panel to open (read order)"
  wait_for "the panel's views on the accessibility bus (read order)" "$a11y" where 'Settings and Quit'
  click_named 'page tab|Servers'
  wait_for "the Servers tab (read order)" a11y_state 'page tab|Servers' selected
  # All servers, as the user's own choice: a server that breaks then does not turn the panel to
  # what needs the user.
  "$a11y" press 'push button|Show only what needs you*' || fail "the filter toggle takes no press"
  wait_for "only what needs the user shown (read order)" needs_you_only
  "$a11y" press 'push button|Show only what needs you*' || fail "the filter toggle takes no second press"
  wait_for "all servers shown (read order)" all_servers_shown
  wait_for "alpha under Needs you for its asks" sh -c "'$a11y' dump | grep -F '|Needs you 1|' | grep -F '|shown' >/dev/null"
  click_named 'alpha,*'
  wait_for "alpha's card with its two asks" sh -c "'$a11y' dump | grep -F 'asks to hide ping' >/dev/null"
  card_tree >"$work/card-asks.txt"
  grep -n -E '^ *dialog\|[^|]* asks to (turn this server off|hide ping)\|' "$work/card-asks.txt" >"$work/asks-read.txt" || true
  if [ "$(wc -l <"$work/asks-read.txt")" -ne 2 ] || ! head -n1 "$work/asks-read.txt" | grep -q 'turn this server off'; then
    fail "the asks are not read first asked first: $(cat "$work/asks-read.txt")"
  fi
  xdotool key Escape
  wait_for "Escape to close alpha's card" card_hidden

  touch "$home/beta-fails"
  "$a11y" press 'Check all servers now' || fail "Check all servers now takes no press"
  wait_for "beta to move into Needs you" sh -c "'$a11y' dump | grep -F '|Needs you 2|' | grep -F '|shown' >/dev/null"
  holds_within 90 read_top_down || fail "the list is not read top to bottom once beta moved: $(server_list_read)"
  server_list_read | head -n3 | cut -d' ' -f2- | paste -sd';' |
    grep -E '^heading\|Needs you 2;push button\|beta, [^;]*;push button\|alpha, ' >/dev/null ||
    fail "the list is not read with Needs you first, beta above alpha: $(server_list_read)"
  stop_torvik
}

# A home of 29 servers over 8 agents (stand-ins that answer the handshake), as a user keeps them.
write_many_servers_home() {
  python3 - "$1" "$fixtures/servers/healthy.sh" <<'PY'
import json, os, sys
home, healthy = sys.argv[1], sys.argv[2]
n = 0
def path(relative):
    full = os.path.join(home, relative)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    return full
for relative in [".claude.json", ".cursor/mcp.json", ".codeium/windsurf/mcp_config.json", ".minimax/mcp.json",
                 ".kimi-code/mcp.json", ".gemini/config/mcp_config.json"]:
    servers = {}
    for _ in range(4):
        n += 1
        servers[f"server-{n:02d}"] = {"command": healthy}
    json.dump({"mcpServers": servers}, open(path(relative), "w"))
for relative, count in [(".codex/config.toml", 3), (".grok/config.toml", 2)]:
    with open(path(relative), "w") as out:
        for _ in range(count):
            n += 1
            out.write(f'[mcp_servers.server-{n:02d}]\ncommand = "{healthy}"\n\n')
PY
}
# Every server of that home has had its first check.
many_servers_checked() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
sys.exit(0 if len(d["servers"]) >= 29 and all(s["state"] not in ("unknown", "checking") for s in d["servers"]) else 1)' \
    "$1/.local/share/torvik/status.json" 2>/dev/null
}
# The processor time torvik's main thread, which makes the views and answers the screen reader, has
# had so far, in clock ticks: a measure of what it did that the machine's load does not stretch.
main_thread_ticks() {
  local stat fields
  stat=$(cat "/proc/$torvik_pid/task/$torvik_pid/stat") || fail "torvik's main thread is gone"
  read -r -a fields <<<"${stat##*) }"
  echo $((fields[11] + fields[12]))
}
# What the screen reader heard since the mark before the first move of the keyboard.
heard_before_the_move() { tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | sed -n '/^focus: /q;p'; }

# heard_settings_panes (with the screen reader alone), in a home of 29 servers over 8 agents: the
# settings window's Servers, Agents and Connect tabs, each chosen by Control-Tab, are heard as the
# move of the keyboard to the tab first, with nothing of the pane it shows heard before it, and
# within a second of the work of torvik's main thread (the wall clock's time is printed). Each
# control of the Servers pane says whose it is ("server-01: Shown", not "Shown" once per server);
# each config file of the Agents pane says whose file it is. Show in File Manager from a file's menu,
# where nothing can show it, says so, in the settings window and in the panel.
part_heard_settings_panes() {
  local home="$work/many-home" tab ticks began took busy tick_ms before made
  start_display
  start_tray
  start_openbox
  need_a11y_bus
  mkdir -p "$home/.config/torvik" "$work/no-file-manager"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  write_many_servers_home "$home"
  # No file manager answers on the bus, and the desktop's xdg-open can show nothing.
  printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' >"$work/no-file-manager/xdg-open"
  chmod +x "$work/no-file-manager/xdg-open"
  PATH="$work/no-file-manager:$PATH" run_torvik_read "$home"
  wait_for "the first check of the 29 servers" many_servers_checked "$home"
  settings_from_tray_menu "settings panes"
  wait_for "the focus on the General tab (settings panes)" a11y_state 'page tab|General' focused
  heard_from_here 'page tab|General'
  tick_ms=$((1000 / $(getconf CLK_TCK)))
  for tab in Servers Agents Connect; do
    heard_from_now
    ticks=$(main_thread_ticks)
    began=$((10#${EPOCHREALTIME//[!0-9]/}))
    xdotool key ctrl+Tab
    holds_within 90 last_move_is "page tab|$tab" ||
      fail "Control-Tab to $tab was never heard: $(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | tail -n 20)"
    took=$(((10#${EPOCHREALTIME//[!0-9]/} - began) / 1000))
    busy=$((($(main_thread_ticks) - ticks) * tick_ms))
    before=$(heard_before_the_move)
    echo "the $tab tab heard after $took ms, torvik's main thread busy $busy ms; heard before it: $(grep -c . <<<"$before")"
    [ -z "$(grep -v ' page tab|' <<<"$before")" ] ||
      fail "the $tab pane was heard before the move to its tab: $(grep -v ' page tab|' <<<"$before" | head -n 20)"
    ((busy <= 1000)) || fail "the $tab tab took torvik's main thread $busy ms to be heard"
    case $tab in
    Servers) wait_for "the Servers pane's heading" "$a11y" where 'heading|What the panel shows' ;;
    Agents) wait_for "the Agents pane's heading" "$a11y" where 'heading|Where servers come from' ;;
    Connect) wait_for "the Connect pane's heading" "$a11y" where 'heading|Connect your agents' ;;
    esac
    # Made with the pane, its elements have nothing to say of names they took as they were made.
    made=$(tail -n +$((a11y_mark + 1)) "$work/a11y-events.log" | grep -E '^object:property-change:accessible-name ') || true
    [ -z "$made" ] || fail "the $tab pane was heard naming $(grep -c . <<<"$made") elements as it was made: $(head -n 10 <<<"$made")"
    case $tab in
    Servers)
      "$a11y" where 'page tab|server-01: Shown' >/dev/null ||
        fail "server-01's control does not say whose it is: $("$a11y" dump | grep -F -A3 'label|server-01|' | head -n 4)"
      ! "$a11y" dump 2>/dev/null | grep -E '^ *page tab\|(Pinned|Shown|Hidden)\|' >/dev/null ||
        fail "a control of the Servers pane does not say whose it is: $("$a11y" dump | grep -E 'page tab\|(Pinned|Shown|Hidden)\|' | head -n 3)"
      heard_from_now
      xdotool key Tab
      expect_heard "$(heard_moving_to 'page tab|server-01: Shown')" "Tab into the Servers pane"
      xdotool key shift+Tab
      wait_for "Shift+Tab back to the Servers tab" has_keyboard 'page tab|Servers'
      ;;
    Agents)
      heard_from_now
      tab_until Tab 'push button|Claude Code: ~/.claude.json' "Tab does not reach Claude Code's file"
      expect_heard "$(heard_moving_to 'push button|Claude Code: ~/.claude.json')" "Tab to Claude Code's file"
      xdotool key shift+F10
      wait_for "the file's menu (settings panes)" has_keyboard 'menu item|Show in File Manager'
      heard_from_now
      xdotool key Return
      expect_heard '^object:state-changed:showing 1 notification\|Couldn.t show \.claude\.json in a file manager\.$' \
        "that nothing could show Claude Code's file"
      tab_until shift+Tab 'page tab|Agents' "Shift+Tab does not reach the Agents tab"
      ;;
    esac
  done

  xdotool key Escape
  wait_for "Escape to hide the settings window (settings panes)" settings_hidden
  # The panel: Show in File Manager of an agent's file there says the same.
  open_panel_from_tray "the panel to open (settings panes)"
  wait_for "the panel's views on the accessibility bus (settings panes)" "$a11y" where 'page tab|Agents'
  click_named 'page tab|Agents'
  wait_for "the Agents tab (settings panes)" a11y_state 'page tab|Agents' selected
  click_named 'push button|Claude Code*'
  wait_for "Claude Code's file in the panel" "$a11y" where "push button|$home/.claude.json"
  heard_from_now
  "$a11y" press "push button|$home/.claude.json" || fail "Claude Code's file in the panel takes no press"
  expect_heard '^object:state-changed:showing 1 notification\|Couldn.t show \.claude\.json in a file manager\.$' \
    "that nothing could show Claude Code's file from the panel"
  stop_torvik
}
