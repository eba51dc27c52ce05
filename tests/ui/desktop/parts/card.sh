# Parts of the desktop test: a real torvik over a real MCP server (the reference server from npm):
# the panel of a fresh home, the detail card's switch and the asks answered in it, and usage counts.
# The card is read and clicked the way a screen reader finds it, over AT-SPI (torvik-a11y).

# The reference server and the pinned Codex CLI, installed by `npm ci` in tests/e2e.
need_e2e_peers() {
  everything="$e2e/@modelcontextprotocol/server-everything/dist/index.js"
  codex="$e2e/.bin/codex"
  [ -f "$everything" ] && [ -x "$codex" ] || fail "npm ci in tests/e2e (scripts/install-deps) installs the peers"
}

# fresh_home: one server in Claude Code's file, which answers only once the test lets it. The
# welcome was seen before, so the panel stays closed while torvik finds the server; opened then
# from the tray, it lists the server's agent as soon as its tiles count it (the server's check
# still under way).
# Shot: tray-panel-fresh-home-light.png.
part_fresh_home() {
  local home="$work/first-home"
  start_display
  start_tray
  need_a11y_bus
  need_e2e_peers
  mkdir -p "$home/.config/torvik"
  echo '{"welcomeShown": {"bool": true}}' >"$home/.config/torvik/com.torvik.app.json"
  cat >"$home/gated-server" <<SH
#!/bin/sh
: >'$home/started'
# Waits for the test's word, for two minutes at the most: a test that failed before giving it
# leaves no server behind.
n=0
while [ ! -e '$home/gate' ]; do n=\$((n + 1)); [ \$n -le 1200 ] || exit 3; sleep 0.1; done
exec node '$everything' stdio
SH
  chmod +x "$home/gated-server"
  cat >"$home/.claude.json" <<JSON
{"mcpServers": {"everything": {"command": "$home/gated-server"}}}
JSON
  # The first reading of the panel in which its tiles count the server: the panel draws its tiles
  # and its list in one go, so the list reads the same (the probe's time-out, a result, would draw
  # the list again a few seconds later and hide a list left behind).
  tiles_counted() {
    "$a11y" dump 2>/dev/null | grep '|shown$' >"$work/fresh-tree.txt" || return 1
    grep -qF '|Servers in use, 1, in 1 agent|' "$work/fresh-tree.txt"
  }
  run_torvik_read "$home"
  wait_for "torvik to find and start the server" test -e "$home/started"
  panel_hidden || fail "the panel opened by itself"
  open_panel_from_tray "the panel to open once the server is found"
  wait_for "the tiles to count the server" tiles_counted
  grep -qF '|Need you, 0, Checking 0 of 1|' "$work/fresh-tree.txt" ||
    fail "the server's check ended before the panel was read: $(cat "$work/fresh-tree.txt")"
  grep -qF 'button|Claude Code|' "$work/fresh-tree.txt" ||
    fail "the tiles count the server but the Agents list does not show its agent: $(cat "$work/fresh-tree.txt")"
  wait_for "the panel's fade-in to end" panel_opaque
  "$grab" "$shots/tray-panel-fresh-home-light.png"
  touch "$home/gate"
  stop_torvik
}

# --- the detail card ---------------------------------------------------------------------------
card_home="$work/card-home"
status_file="$card_home/.local/share/torvik/status.json"
server_healthy() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
sys.exit(0 if any(s["name"] == "everything" and s["state"] == "healthy" for s in d["servers"]) else 1)' "$status_file"
}
# What Codex itself reads of the server.
codex_enabled() {
  HOME="$card_home" CODEX_HOME="$card_home/.codex" timeout 120 "$codex" mcp get everything --json 2>/dev/null |
    python3 -c 'import json,sys; print(str(json.load(sys.stdin).get("enabled", True)).lower())'
}
# torvik-mcp as an agent starts it: one tool call, its text answer.
helper_call() {
  local call=$1
  printf '%s\n%s\n%s\n' \
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"desktop-test","version":"1"}}}' \
    '{"jsonrpc":"2.0","method":"notifications/initialized"}' \
    "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":$call}" |
    HOME="$card_home" timeout 60 "$helper"
}
# torvik_switches, asked through torvik-mcp, says that of the asks (a grep pattern).
switches_report() { helper_call '{"name":"torvik_switches"}' | grep "$1" >/dev/null; }

# The server in Codex's and Cursor's files; torvik started on them, its welcome closed, the first
# check done, the panel opened from the tray on its Servers tab, and the server's card opened with
# a click on its row: beside the panel, 10 points left of it, tops aligned, no taller than it.
open_card_of_everything() {
  local px py pw ph cx cy cw ch
  start_display
  start_tray
  need_a11y_bus
  need_e2e_peers
  mkdir -p "$card_home/.codex" "$card_home/.cursor"
  cat >"$card_home/.codex/config.toml" <<TOML
model = "o3"

[mcp_servers.everything]
command = "node"
args = ["$everything", "stdio"]
enabled = true
TOML
  cp "$card_home/.codex/config.toml" "$work/codex-before.toml"
  cat >"$card_home/.cursor/mcp.json" <<JSON
{"mcpServers": {"everything": {"command": "node", "args": ["$everything", "stdio"]}}}
JSON
  run_torvik_read "$card_home"
  close_welcome "the card run"
  wait_for "the server's first check" server_healthy
  open_panel_from_tray "the panel to open in the card run"
  wait_for "the panel's views on the accessibility bus" "$a11y" where Servers
  click_named Servers
  wait_for "the server's row" "$a11y" where 'everything,*'
  click_named 'everything,*'
  wait_for "the card to open beside the panel" card_window
  read -r px py pw ph < <(panel_geometry)
  read -r cx cy cw ch < <(card_window)
  echo "card at $cx,$cy ${cw}x$ch beside the panel at $px,$py"
  [ "$cw" -eq 340 ] || fail "the card is $cw wide"
  [ $((cx + cw + 10)) -eq "$px" ] || fail "the card's right edge $((cx + cw)) is not 10 left of the panel at $px"
  [ "$cy" -eq "$py" ] || fail "the card's top $cy is not the panel's $py"
  [ "$ch" -le "$ph" ] || fail "the card is taller than the panel"
  wait_for "the card's switches" card_shows 'check box|Codex / ChatGPT desktop switch|'
}

# card_switch: a click on a server's row opens its card beside the panel; a "Used by" row offers
# the items of its file's menu as actions of its own. Turning the server off for Codex alone
# previews the exact change (a dialog of its question that reads its explanation; the exact change
# names the file and the line it replaces; nothing written yet), writes it with a backup once
# confirmed, and Codex itself (the pinned Codex CLI) sees it off, Cursor's file untouched. Turning
# it on again by keyboard (Tab to the switch, Space; the keyboard goes into the preview's dialog,
# Return on Turn On) restores the file byte for byte, Codex sees it on, and the keyboard comes back
# to the switch.
# Heard: the exact change open; each switch said done once it is written.
# Shots: card-desktop-light.png, card-sheet-desktop-light.png.
part_card_switch() {
  local px py pw ph cx cy cw ch row_actions
  open_card_of_everything
  read -r px py pw ph < <(panel_geometry)
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-desktop-light.png" "$cx" "$cy" $((px + pw - cx)) "$ph"
  row_actions=$("$a11y" actions 'Codex / ChatGPT desktop, *') || fail "no Used by row of Codex: $(card_tree)"
  [ "$row_actions" = $'Show in File Manager\nCopy Path\nOpen Config' ] ||
    fail "the Used by row of Codex offers: $row_actions"

  # Off for Codex alone: the exact change, then the write with its backup, as Codex reads it.
  click_named 'Codex / ChatGPT desktop switch'
  wait_for "the switch preview" card_shows 'heading|Turn off everything in Codex / ChatGPT desktop?|'
  card_shows 'dialog|Turn off everything in Codex / ChatGPT desktop?|' ||
    fail "the preview is no dialog of its question: $(card_tree)"
  described_as 'dialog|Turn off everything in Codex / ChatGPT desktop?' '^dialog\|[^|]*\|Nothing is deleted' \
    "the preview's dialog does not read its explanation"
  heard_from_now
  read_before_clicking
  click_named 'Show the exact change in each file'
  wait_for "the exact change" card_shows 'label|+ enabled = false|'
  expect_heard '^object:state-changed:expanded 1 push button\|(Show|Hide) the exact change' "the exact change open"
  card_shows 'label|- enabled = true|' || fail "the preview lacks the line it replaces: $(card_tree)"
  card_shows 'label|~/.codex/config.toml|' || fail "the preview does not name the file"
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-sheet-desktop-light.png" "$cx" "$cy" "$cw" "$ch"
  cmp -s "$card_home/.codex/config.toml" "$work/codex-before.toml" || fail "the preview wrote the file"
  heard_from_now
  click_named 'Turn Off'
  wait_for "the file to be written" grep -q '^enabled = false$' "$card_home/.codex/config.toml"
  expect_heard '^object:state-changed:showing 1 notification\|Turn off everything in Codex / ChatGPT desktop: done\.$' \
    "that the switch was written"
  ls "$card_home/.local/share/torvik/backups/"*codex*config.toml >/dev/null 2>&1 || fail "no backup of Codex's file"
  [ "$(codex_enabled)" = "false" ] || fail "Codex still lists the server as enabled"
  grep -q '"everything"' "$card_home/.cursor/mcp.json" || fail "Cursor's file changed too"

  # On again, by keyboard: Tab to the switch and Space; the keyboard goes into the preview's dialog;
  # Return on Turn On writes it, which is said, and the keyboard comes back to the switch. The file
  # is what it was, byte for byte.
  wait_for "the card's details again" card_shows 'check box|Codex / ChatGPT desktop switch|'
  tab_until Tab 'check box|Codex / ChatGPT desktop switch' "Tab does not reach the switch of Codex"
  xdotool key space
  wait_for "the preview of turning it on" card_shows 'push button|Turn On|'
  # Its first control, the exact change (a server switch has no ticks), inside the dialog.
  wait_for "the preview to take the keyboard" has_keyboard 'push button|Show the exact change in each file'
  described_as 'push button|Show the exact change in each file' '^dialog\|Turn on everything in Codex / ChatGPT desktop\?\|' \
    "the control with the keyboard is not inside the preview's dialog"
  tab_until Tab 'push button|Turn On' "Tab does not reach Turn On"
  heard_from_now
  xdotool key Return
  wait_for "the file as it was" cmp -s "$card_home/.codex/config.toml" "$work/codex-before.toml"
  expect_heard '^object:state-changed:showing 1 notification\|Turn on everything in Codex / ChatGPT desktop: done\.$' \
    "that the switch was turned on again"
  wait_for "the keyboard back on the switch that changed" has_keyboard 'check box|Codex / ChatGPT desktop switch'
  [ "$(codex_enabled)" = "true" ] || fail "Codex does not list the server as enabled again"
  stop_torvik
}

# card_asks: an agent's ask through the real torvik-mcp (hide a tool), answered yes in the card (a
# button that says what it answers, inside a dialog of the ask's question), is planned (the preview
# says who asked), confirmed and written, and torvik_switches reports it done; a no writes nothing
# and torvik_switches reports it; a yes to an ask that no longer holds (the hide taken out of the
# file by hand) plans and writes nothing, makes no backup, the ask leaves the card, and
# torvik_switches reports it done.
# Heard: the asked hide said done once it is written.
# Shot: card-ask-done-desktop-light.png.
part_card_asks() {
  local cx cy cw ch backups_before
  open_card_of_everything

  # An agent asks to hide a tool; yes in the card plans, confirms and writes.
  helper_call '{"name":"torvik_ask","arguments":{"action":"hide_tool","server":"everything","tool":"echo","reason":"never used"}}' \
    >"$work/ask1.out" 2>&1 || true
  grep -q '"id":2' "$work/ask1.out" || fail "torvik-mcp did not take the ask: $(cat "$work/ask1.out")"
  wait_for "the ask in the card" card_shows 'push button|Yes|'
  described_as 'push button|Yes' '^push button\|Yes\|[^|]* asks to hide echo\. See what changes first' \
    "the ask's Yes does not say what it answers"
  described_as 'push button|Yes' '^dialog\|[^|]* asks to hide echo\|“never used”' "the ask is no dialog of its question"
  read_before_clicking
  click_named Yes
  wait_for "the plan of the ask" card_shows 'push button|Hide|'
  card_tree | grep 'asked “never used”' >/dev/null || fail "the preview does not say who asked: $(card_tree)"
  heard_from_now
  read_before_clicking
  click_named Hide
  wait_for "the tool hidden in Codex's file" grep -q 'disabled_tools = \["echo"\]' "$card_home/.codex/config.toml"
  expect_heard '^object:state-changed:showing 1 notification\|Hide echo in everything: done\.$' "that the asked hide was written"
  wait_for "torvik_switches to report the ask done" switches_report "the user said yes; it is done"

  # A no writes nothing, and torvik_switches says so.
  cp "$card_home/.codex/config.toml" "$work/codex-hidden.toml"
  helper_call '{"name":"torvik_ask","arguments":{"action":"hide_tool","server":"everything","tool":"get-env","reason":"not needed"}}' \
    >"$work/ask2.out" 2>&1 || true
  wait_for "the second ask in the card" card_shows 'push button|No|'
  read_before_clicking
  click_named No
  wait_for "torvik_switches to report the no" switches_report "the user said no"
  cmp -s "$card_home/.codex/config.toml" "$work/codex-hidden.toml" || fail "a no changed Codex's file"

  # A yes to an ask that already holds: an agent asks to show echo again, then the hide is taken
  # out of Codex's file by hand. torvik judges the yes against what it reads now: there is nothing
  # to write, so no preview shows and the ask ends as done, never as a no the user did not say.
  echo_hidden() {
    python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))
s=[s for s in d["servers"] if s["name"] == "everything"]
sys.exit(0 if s and any("echo" in t for t in (s[0].get("hiddenTools") or {}).values()) else 1)' "$status_file"
  }
  echo_shown() { ! echo_hidden; }
  wait_for "echo hidden in the status file" echo_hidden
  helper_call '{"name":"torvik_ask","arguments":{"action":"show_tool","server":"everything","tool":"echo","reason":"needed again"}}' \
    >"$work/ask3.out" 2>&1 || true
  grep -q 'Asked' "$work/ask3.out" || fail "torvik-mcp did not take the ask to show echo: $(cat "$work/ask3.out")"
  wait_for "the ask to show echo in the card" card_shows 'push button|Yes|'
  grep -v 'disabled_tools = \["echo"\]' "$card_home/.codex/config.toml" >"$card_home/.codex/config.toml.new"
  mv "$card_home/.codex/config.toml.new" "$card_home/.codex/config.toml"
  cp "$card_home/.codex/config.toml" "$work/codex-shown.toml"
  backups_before=$(ls "$card_home/.local/share/torvik/backups" | wc -l)
  wait_for "torvik to read echo as shown again" echo_shown
  read_before_clicking
  click_named Yes
  wait_for "torvik_switches to report the ask to show echo done" \
    switches_report "show echo in everything again ([^)]*): the user said yes; it is done"
  wait_for "the ask to leave the card" card_lacks 'push button|Yes|'
  ! card_shows 'push button|Show|' || fail "a plan was shown for an ask that already holds: $(card_tree)"
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-ask-done-desktop-light.png" "$cx" "$cy" "$cw" "$ch"
  cmp -s "$card_home/.codex/config.toml" "$work/codex-shown.toml" || fail "an ask that already held changed Codex's file"
  [ "$(ls "$card_home/.local/share/torvik/backups" | wc -l)" -eq "$backups_before" ] ||
    fail "an ask that already held made a backup"
  stop_torvik
}

# usage_counts: counting is on and torvik checks only when asked, as a user's stored settings hold
# them; no server is declared yet, so the first check starts no count. Then a session of Claude
# Code calls a tool of a server the user adds, and the user asks for a check: the calls are read
# after the check has ended, with no later check to carry them, and still reach the open panel's
# row. A click on that row opens the server's card with the called tool among the used ones and the
# others in the fold of unused tools (named by its title); the fold opens, and a tool's switch
# inside it previews hiding that tool alone, which can be confirmed; Cancel brings the card's
# details back with the fold still open; Escape closes the card, then the panel.
# Heard: the fold of unused tools open.
# Shots: panel-usage-desktop-light.png, card-usage-desktop-light.png, card-fold-sheet-desktop-light.png.
part_usage_counts() {
  local home="$work/usage-home" px py pw ph cx cy cw ch
  start_display
  start_tray
  need_a11y_bus
  need_e2e_peers
  mkdir -p "$home/.config/torvik"
  # The welcome was seen too: a first run's welcome would open the panel by itself, and the click
  # on the tray icon would close it again.
  echo '{"usageWindow": {"integer": 30}, "probeInterval": {"integer": 0}, "welcomeShown": {"bool": true}}' \
    >"$home/.config/torvik/com.torvik.app.json"
  first_check_done() {
    python3 -c 'import json,sys; sys.exit(0 if json.load(open(sys.argv[1]))["firstCheckDone"] else 1)' \
      "$home/.local/share/torvik/status.json"
  }
  run_torvik_read "$home"
  wait_for "the first check of the usage run" first_check_done
  open_panel_from_tray "the panel to open in the usage run"
  wait_for "the panel's views on the accessibility bus" "$a11y" where Servers
  click_named Servers
  mkdir -p "$home/.claude/projects/-home-dev-shop"
  echo "{\"type\":\"assistant\",\"timestamp\":\"$(date -u +%Y-%m-%dT%H:%M:%SZ)\",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"t1\",\"name\":\"mcp__everything__echo\",\"input\":{}}]}}" \
    >"$home/.claude/projects/-home-dev-shop/session.jsonl"
  cat >"$home/.claude.json" <<JSON
{"mcpServers": {"everything": {"command": "node", "args": ["$everything", "stdio"]}}}
JSON
  click_named 'Check all servers now'
  wait_for "the server's row after the check" "$a11y" where 'everything,*'
  wait_for "the call counted in the server's row" panel_shows ' tools, 1 call in 30 days'
  read -r px py pw ph < <(panel_geometry)
  "$grab" "$shots/panel-usage-desktop-light.png" "$px" "$py" "$pw" "$ph"
  click_named 'everything,*'
  wait_for "the card of the server whose tool was called" card_window
  wait_for "the called tool in the card" card_shows 'check box|echo switch|'
  ! card_shows 'check box|get-env switch|' || fail "the tools not called are not folded: $(card_tree)"
  heard_from_now
  click_named 'Not used in 30 days*'
  wait_for "the fold of unused tools to open" card_shows 'check box|get-env switch|'
  expect_heard '^object:state-changed:expanded 1 push button\|Not used in 30 days' "the fold of unused tools open"
  xdotool mousemove 10 790
  read -r cx cy cw ch < <(card_window)
  read -r px py pw ph < <(panel_geometry)
  "$grab" "$shots/card-usage-desktop-light.png" "$cx" "$cy" $((px + pw - cx)) "$ph"
  # A tool's switch inside the open fold previews hiding that tool alone; Cancel brings the card's
  # details back with the fold still open.
  card_shows 'button|Not used in 30 days' || fail "the fold of unused tools is not named by its title: $(card_tree)"
  click_named 'get-env switch'
  wait_for "the preview of hiding the unused tool alone" card_shows 'heading|Hide get-env in everything?|'
  card_shows 'push button|Hide|' || fail "the preview of the fold's tool cannot be confirmed: $(card_tree)"
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-fold-sheet-desktop-light.png" "$cx" "$cy" "$cw" "$ch"
  read_before_clicking
  click_named Cancel
  wait_for "the card's details after the fold's preview" card_shows 'check box|get-env switch|'
  xdotool key Escape
  wait_for "Escape to close the card" card_hidden
  xdotool key Escape
  wait_for "Escape to close the panel then" panel_hidden
  stop_torvik
}
