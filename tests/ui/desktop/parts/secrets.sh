# Parts of the desktop test: a value planted in a server's entry never shows, whole or in part, in
# what torvik writes, shows or copies, wherever the server puts it: in a quote cut to a length, with
# invisible marks inside it, as a line of a multi-line value, as the value of a ${…} reference, or
# in an agent's ask. Each part reads everything torvik gave out while the servers showed their
# values: its status files (status.json, status.md), torvik-mcp's answers (torvik_status,
# torvik_problems, torvik_server), its views as a screen reader reads them (each server's card and
# the ask window), the notifications dunst shows and what the card's copy buttons copied; and
# `secret-pieces` finds no piece of 5 characters of a value there, nor of 3 beside a cut.

pieces="$here/secret-pieces"
planting="$fixtures/secrets/planting-server.py"
# What torvik gave out in the part, one file each.
given="$work/given"
# The pieces that showed, with where; the part fails with all of them at its end.
leaks=()

# A home whose one agent (Cursor) declares those servers (a JSON object of entries); its welcome
# was seen, so the panel stays closed until the part opens it.
write_secrets_home() {
  mkdir -p "$1/.cursor" "$1/.config/torvik" "$given"
  echo '{"welcomeShown": {"bool": true}}' >"$1/.config/torvik/com.torvik.app.json"
  echo "{\"mcpServers\": $2}" >"$1/.cursor/mcp.json"
}

# The status file of that home lists each of those servers in that state ("<name>=<state>").
servers_checked() {
  python3 - "$1/.local/share/torvik/status.json" "${@:2}" <<'PY'
import json, sys
states = {s["name"]: s["state"] for s in json.load(open(sys.argv[1]))["servers"]}
sys.exit(0 if all(states.get(name) == state for name, _, state in (w.partition("=") for w in sys.argv[2:])) else 1)
PY
}

# What torvik publishes of the servers of that home: its status files, and torvik-mcp's status,
# problems and each named server's details.
keep_published() {
  local home=$1 name
  shift
  cp "$home/.local/share/torvik/status.json" "$home/.local/share/torvik/status.md" "$given/"
  helper_tool "$home" '{"name":"torvik_status"}' "$given/torvik_status.out"
  helper_tool "$home" '{"name":"torvik_problems"}' "$given/torvik_problems.out"
  for name in "$@"; do
    helper_tool "$home" "{\"name\":\"torvik_server\",\"arguments\":{\"name\":\"$name\"}}" "$given/torvik_server-$name.out"
  done
}

# The panel, opened from the tray on its Servers tab, showing all servers: with a broken server it
# shows only what needs the user, until the user picks all.
open_servers_tab() {
  open_panel_from_tray "the panel to open on the servers with secrets"
  wait_for "the panel's views on the accessibility bus" "$a11y" where Servers
  click_named Servers
  wait_for "the panel to show what needs you" needs_you_only
  click_named 'push button|Show only what needs you*'
  wait_for "the panel to show all servers" all_servers_shown
}
# The card of that server, opened with a click on its row, once it shows that text: every view of
# torvik's as a screen reader reads it then, and a picture of the card (named for the part's shot).
read_card() {
  local name=$1 text=$2 shot=$3 cx cy cw ch
  wait_for "the row of $name" "$a11y" where "$name,*"
  click_named "$name,*"
  card_of() { [ "$(card_id | cut -d' ' -f2-)" = "$1" ]; }
  wait_for "the card of $name" card_of "$name"
  wait_for "the card of $name to show $text" card_shows "$text"
  views_named "views-$name"
  # A copy button says what it copied for a moment, also once the card has turned to another
  # server: the picture shows the buttons' own titles.
  no_copy_said() { a11y_gone 'push button|Copied' && a11y_gone 'push button|Prompt copied*'; }
  wait_for "the copy buttons to read their titles again" no_copy_said
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/$shot" "$cx" "$cy" "$cw" "$ch"
}
# The names of every view of torvik's, as a screen reader reads them, into that file of what was
# given out: each name a line of its own, so that a name cut to a length ends its line.
views_named() {
  "$a11y" dump >"$work/$1.dump" 2>&1 || fail "the views could not be read: $(cat "$work/$1.dump")"
  sed -E 's/^ *[^|]*\|//; s/\|-?[0-9]+,-?[0-9]+,[0-9]+,[0-9]+\|(shown|hidden)$//' "$work/$1.dump" >"$given/$1.txt"
}
# What the card's copy buttons copy for that server, each into a file: the clipboard changes with
# each copy.
copy_from_card() {
  local name=$1 button before
  for button in 'Ask an agent' 'Copy errors'; do
    before=$(timeout 10 xclip -o -selection clipboard 2>/dev/null || true)
    wait_for "the $button button in the card of $name" "$a11y" where "push button|$button"
    click_named "push button|$button"
    clipboard_changed() {
      local now
      now=$(timeout 10 xclip -o -selection clipboard 2>/dev/null) && [ -n "$now" ] && [ "$now" != "$1" ]
    }
    wait_for "$button to copy for $name" clipboard_changed "$before"
    timeout 10 xclip -o -selection clipboard >"$given/copied-$name-${button// /-}.txt"
  done
}

# The fixture wrote the value (with marks or not) where its log says: the check of what torvik
# gave out would pass for want of a plant otherwise.
expect_planted() {
  local status=0
  "$pieces" "$2" "$1" >"$work/planted.out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "the value $2 was not planted: $(cat "$work/planted.out" "$1" 2>&1)"
}
# torvik gave out the text around a plant there (an extended regular expression), so that the
# value's absence says it was masked, not that nothing was shown.
expect_given() {
  grep -E "$2" "$given/$1" >/dev/null || fail "$1 does not show $2: $(head -c 2000 "$given/$1")"
}
# Notes each piece of the value that shows in what torvik gave out.
note_pieces() {
  local found
  found=$("$pieces" "$1" "$given"/* 2>&1) || leaks+=("$found")
}
no_leaks() {
  [ ${#leaks[@]} -eq 0 ] || fail "planted values showed:
$(printf '%s\n' "${leaks[@]}")"
}

# Starts the HTTP server that answers 502 with its X-Api-Key header's value in the body (what it
# was sent goes to planted-http.log) and sets planted_http_port once it listens.
start_planted_http() {
  "$fixtures/secrets/http-502-server.py" "$work/planted-http.log" >"$work/http.out" 2>&1 &
  pids+=($!)
  wait_for "the HTTP server to listen" grep -q '^PORT ' "$work/http.out"
  planted_http_port=$(awk '/^PORT / {print $2}' "$work/http.out")
}
# secrets_quotes: a server quoted after a cut. A stdio server with a password in its environment
# rejects the handshake with 225 characters of words, a space, the password and more words, so
# the quote of 240 characters ends inside it; an HTTP server answers 502 with its X-Api-Key
# header's value 112 characters into the body, so the quote of 120 ends inside it.
# Shots: card-secret-handshake-light.png, card-secret-http-light.png.
part_secrets_quotes() {
  local home="$work/quotes-home" port
  start_display
  start_tray
  need_a11y_bus
  start_planted_http
  port=$planted_http_port
  write_secrets_home "$home" "{
    \"rejecting\": {\"command\": \"$planting\", \"args\": [\"$work/planted-reject.log\", \"reject\", \"DB_PASSWORD\"],
                  \"env\": {\"DB_PASSWORD\": \"hunter-Vex9-plum\"}},
    \"gateway\": {\"url\": \"http://127.0.0.1:$port/mcp\", \"headers\": {\"X-Api-Key\": \"Hd4Jx-cobalt-9038\"}}}"
  run_torvik_read "$home"
  wait_for "both servers' checks" servers_checked "$home" rejecting=broken gateway=broken
  keep_published "$home" rejecting gateway
  open_servers_tab
  read_card rejecting 'Handshake rejected' card-secret-handshake-light.png
  copy_from_card rejecting
  read_card gateway 'HTTP 502' card-secret-http-light.png
  copy_from_card gateway
  stop_torvik

  expect_planted "$work/planted-reject.log" hunter-Vex9-plum
  expect_planted "$work/planted-http.log" Hd4Jx-cobalt-9038
  for file in status.json status.md torvik_problems.out views-rejecting.txt copied-rejecting-Copy-errors.txt; do
    expect_given "$file" 'Handshake rejected: why why'
  done
  for file in status.json status.md torvik_problems.out views-gateway.txt copied-gateway-Copy-errors.txt; do
    expect_given "$file" 'HTTP 502: upstream upstream'
  done
  note_pieces hunter-Vex9-plum
  note_pieces Hd4Jx-cobalt-9038
  no_leaks
}

# The body of a made-up private key, as a multi-line value holds it: "-----BEGIN PRIVATE KEY-----",
# these lines and "-----END PRIVATE KEY-----". The first, which the server writes, has no run
# long enough between its slashes to have a token's shape: only the known value can hide it.
key_lines=(
  u8jzPde0IgxLd/6GncfBAepfJBd/0Kh8oOOL8dKLz/d+ocJ2isAjIhK/tJ0RlgLK
  MpymJMEiB+qPGOVwyCFEV4DtnvNovdrcu4hyIAZRic9hjJEobCYm+1yuJHnLVHfO
  tmBlZtvKHEHz+POr6EOMyDQ6VUBvwPAA2MJRsEZtgm+McUgQIbEE0CFQoE9RSg7Z
)

# secrets_marks: values with invisible marks inside, a line of a multi-line value, and a value
# that a ${…} reference brought in. A server writes its password to its standard error with a
# left-to-right mark, an Arabic letter mark, an isolate, an override and a zero-width space inside
# it, and fails; another writes the first body line of its private key and fails; a healthy one
# describes its tools with its token (a mark inside it) and with the value of a variable its entry
# names as "${H_SECRET_ENV}", which torvik was started with.
# Shots: card-secret-marks-light.png, card-secret-key-light.png, card-secret-tools-light.png.
part_secrets_marks() {
  local home="$work/marks-home" pem
  start_display
  start_tray
  need_a11y_bus
  pem="-----BEGIN PRIVATE KEY-----\\n${key_lines[0]}\\n${key_lines[1]}\\n${key_lines[2]}\\n-----END PRIVATE KEY-----"
  write_secrets_home "$home" "{
    \"marked\": {\"command\": \"$planting\", \"args\": [\"$work/planted-marked.log\", \"stderr\", \"DB_PASSWORD\"],
               \"env\": {\"DB_PASSWORD\": \"hunter-Vex9-plum\"}},
    \"keyed\": {\"command\": \"$planting\", \"args\": [\"$work/planted-keyed.log\", \"body-line\", \"PRIVATE_KEY\"],
              \"env\": {\"PRIVATE_KEY\": \"$pem\"}},
    \"described\": {\"command\": \"$planting\",
                  \"args\": [\"$work/planted-described.log\", \"describe\", \"SEARCH_TOKEN\", \"EXPANDED_API_KEY\"],
                  \"env\": {\"SEARCH_TOKEN\": \"toolTok-Quartz-6613\", \"EXPANDED_API_KEY\": \"\${H_SECRET_ENV}\"}}}"
  H_SECRET_ENV=envExp-Marlin-7712 run_torvik_read "$home"
  wait_for "the servers' checks" servers_checked "$home" marked=broken keyed=broken described=healthy
  keep_published "$home" marked keyed described
  open_servers_tab
  read_card marked 'Non-zero exit' card-secret-marks-light.png
  copy_from_card marked
  read_card keyed 'Non-zero exit' card-secret-key-light.png
  copy_from_card keyed
  read_card described 'Fetches with' card-secret-tools-light.png
  stop_torvik

  expect_planted "$work/planted-marked.log" hunter-Vex9-plum
  expect_planted "$work/planted-keyed.log" "${key_lines[0]}"
  expect_planted "$work/planted-described.log" toolTok-Quartz-6613
  expect_planted "$work/planted-described.log" envExp-Marlin-7712
  for file in status.json status.md torvik_problems.out views-marked.txt copied-marked-Copy-errors.txt; do
    expect_given "$file" 'note .* end'
  done
  for file in status.json status.md torvik_problems.out views-keyed.txt copied-keyed-Copy-errors.txt; do
    expect_given "$file" 'loaded .* from the key'
  done
  expect_given views-described.txt 'Searches with'
  note_pieces hunter-Vex9-plum
  for line in "${key_lines[@]}"; do
    note_pieces "$line"
  done
  note_pieces toolTok-Quartz-6613
  note_pieces envExp-Marlin-7712
  no_leaks
}

# Escape, pressed again while a press came before the window had the keyboard, until that holds.
escape_until() {
  local _
  for _ in 1 2 3 4 5 6; do
    xdotool key Escape
    holds_within 10 "$1" && return 0
  done
  fail "timed out waiting for: $2"
}

# secrets_ask: an agent asks to turn a server off with a reason that holds the server's password,
# a left-to-right mark inside it, and the value of its --api-key argument inside an isolate, as
# agents write them. No tray host: the
# panel opens by itself, the card of the server shows the ask, and a click on the ask's
# notification, the panel closed, brings the ask window. The notification dunst showed, the card's
# ask, the ask window, the status files and torvik-mcp's answers (torvik_switches too) show
# neither value.
# Shot: ask-window-secret.png.
part_secrets_ask() {
  local home="$work/ask-home" ax ay aw ah
  start_display
  start_dunst
  need_a11y_bus
  write_secrets_home "$home" "{
    \"asked\": {\"command\": \"$fixtures/servers/healthy.sh\", \"args\": [\"--api-key\", \"argKey-Nimbus-4470\"],
              \"env\": {\"DB_PASSWORD\": \"hunter-Vex9-plum\"}}}"
  run_torvik_read "$home"
  wait_for "the panel to open without a tray" panel_geometry
  wait_for "the server's check" servers_checked "$home" asked=healthy
  ask_through_helper "$home" \
    '{"action":"turn_off","server":"asked","reason":"key hunter-V\u200eex9-plum and \u2066argKey-Nimbus-4470\u2069"}' \
    "$work/ask.out"
  cat "$home/.local/share/torvik/asks/"* >"$work/planted-ask.json"
  wait_for "the ask's notification" dunst_displays_over 0

  wait_for "the panel's views on the accessibility bus" "$a11y" where Servers
  click_named Servers
  wait_for "the row of the asked server" "$a11y" where 'asked,*'
  click_named 'asked,*'
  wait_for "the ask in the card" card_shows 'push button|Yes|'
  views_named views-card
  "$a11y" describe 'push button|Yes' >"$given/described-ask.txt" 2>&1 || fail "the ask could not be read"
  escape_until card_hidden "Escape to close the card"
  escape_until panel_hidden "Escape to close the panel"
  dunstctl action 0
  wait_for "the notification's action to bring the ask window" titled_window 'torvik asks you'
  wait_for "the ask in the ask window" panel_shows 'asks to turn asked off'
  views_named views-ask-window
  read -r _ ax ay aw ah < <(titled_window 'torvik asks you')
  "$grab" "$shots/ask-window-secret.png" "$ax" "$ay" "$aw" "$ah"
  dunstctl close-all
  wait_for "the notification in dunst's history" sh -c 'dunstctl history | grep -q "asks to turn"'
  dunstctl history >"$given/notifications.json"
  keep_published "$home" asked
  helper_tool "$home" '{"name":"torvik_switches"}' "$given/torvik_switches.out"
  stop_torvik

  expect_planted "$work/planted-ask.json" hunter-Vex9-plum
  expect_planted "$work/planted-ask.json" argKey-Nimbus-4470
  for file in notifications.json views-card.txt described-ask.txt views-ask-window.txt; do
    expect_given "$file" 'key .* and '
  done
  note_pieces hunter-Vex9-plum
  note_pieces argKey-Nimbus-4470
  no_leaks
}

# The ways a server prints a value besides as it is (planting-server.py): in a JSON string, percent-
# encoded, with HTML entities, decomposed, hard-wrapped over two lines.
printed_ways=(json percent html nfd wrap)

# secrets_computer: every text is masked with the values of the whole computer, not only of the
# server it is about. An agent asks about jsonlog with a reason that quotes the API key of another
# server; a server prints the password it inherited from torvik's environment (no entry names it);
# servers print their values in other printed forms. No tray host: the panel opens by itself. The
# notification, the card's ask, the ask window, the cards, what the copy buttons copied, the status
# files and torvik-mcp's answers show no piece of any value.
# Shots: card-secret-computer-light.png, card-secret-printed-<way>-light.png.
part_secrets_computer() {
  local home="$work/computer-home" healthy="$fixtures/servers/healthy.sh" forms="" way value
  local spelled='Sandpiper/Godwit&Knot-7731' accented='Pélican-Guillemot-4420'
  start_display
  start_dunst
  need_a11y_bus
  for way in "${printed_ways[@]}"; do
    [ "$way" = nfd ] && value=$accented || value=$spelled
    forms+=", \"printed-$way\": {\"command\": \"$planting\", \"args\": [\"$work/planted-$way.log\", \"$way\", \"SERVICE_TOKEN\"],
                                  \"env\": {\"SERVICE_TOKEN\": \"$value\"}}"
  done
  write_secrets_home "$home" "{
    \"other\": {\"command\": \"$healthy\", \"env\": {\"API_KEY\": \"Plover-Quail-Heron-Finch-Wren\"}},
    \"jsonlog\": {\"command\": \"$healthy\"},
    \"login\": {\"command\": \"$planting\", \"args\": [\"$work/planted-login.log\", \"said\", \"DB_PASSWORD\"]}$forms}"
  DB_PASSWORD=Dipper-Wagtail-Accentor-58 run_torvik_read "$home"
  wait_for "the panel to open without a tray" panel_geometry
  wait_for "the servers' checks" servers_checked "$home" other=healthy jsonlog=healthy login=broken \
    printed-json=broken printed-percent=broken printed-html=broken printed-nfd=broken printed-wrap=broken
  ask_through_helper "$home" \
    '{"action":"turn_off","server":"jsonlog","reason":"other has API_KEY Plover-Quail-Heron-Finch-Wren"}' \
    "$work/ask.out"
  cat "$home/.local/share/torvik/asks/"* >"$work/planted-ask.json"
  wait_for "the ask's notification" dunst_displays_over 0

  wait_for "the panel's views on the accessibility bus" "$a11y" where Servers
  click_named Servers
  wait_for "the panel to show what needs you" needs_you_only
  click_named 'push button|Show only what needs you*'
  wait_for "the panel to show all servers" all_servers_shown
  wait_for "the row of jsonlog" "$a11y" where 'jsonlog,*'
  click_named 'jsonlog,*'
  wait_for "the ask in the card" card_shows 'push button|Yes|'
  views_named views-card-jsonlog
  read_card login 'Non-zero exit' card-secret-computer-light.png
  copy_from_card login
  for way in "${printed_ways[@]}"; do
    read_card "printed-$way" 'Non-zero exit' "card-secret-printed-$way-light.png"
  done
  escape_until card_hidden "Escape to close the card"
  escape_until panel_hidden "Escape to close the panel"
  dunstctl action 0
  wait_for "the notification's action to bring the ask window" titled_window 'torvik asks you'
  wait_for "the ask in the ask window" panel_shows 'asks to turn jsonlog off'
  views_named views-ask-window
  dunstctl close-all
  wait_for "the notification in dunst's history" sh -c 'dunstctl history | grep -q "asks to turn"'
  dunstctl history >"$given/notifications.json"
  keep_published "$home" jsonlog login "${printed_ways[@]/#/printed-}"
  helper_tool "$home" '{"name":"torvik_switches"}' "$given/torvik_switches.out"
  stop_torvik

  expect_planted "$work/planted-ask.json" Plover-Quail-Heron-Finch-Wren
  expect_planted "$work/planted-login.log" Dipper-Wagtail-Accentor-58
  for way in "${printed_ways[@]}"; do
    [ "$way" = nfd ] && value=$accented || value=$spelled
    expect_planted "$work/planted-$way.log" "$value"
  done
  for file in notifications.json views-card-jsonlog.txt views-ask-window.txt; do
    expect_given "$file" 'other has API_KEY '
  done
  for file in status.json status.md torvik_problems.out views-login.txt copied-login-Copy-errors.txt; do
    expect_given "$file" 'login rejected for '
  done
  for way in "${printed_ways[@]}"; do
    for file in status.json status.md torvik_problems.out "views-printed-$way.txt"; do
      expect_given "$file" "printed $way: "
    done
  done
  for value in Plover-Quail-Heron-Finch-Wren Dipper-Wagtail-Accentor-58 "$spelled" "$accented"; do
    note_pieces "$value"
  done
  no_leaks
}

# secrets_desktop: torvik started as from a terminal in a project folder of an ordinary desktop
# session: its folder, the session's name and type, the key agent's socket, a credentials file's
# path and a password in its environment. Servers print those words and paths (one runs a file
# under the folder); another sends a Content-Type header; another lists tools with long names, which
# an agent asks to hide. All of that reads whole in every text, the preview of hiding the tool and
# the notification of the ask too. The password, and values with a space of servers' environments
# and a header (printed with marks inside, over two lines, in a quote cut to a length) do not show.
# No tray host: the panel opens by itself.
# Shots: card-secret-desktop-light.png, card-secret-tool-preview-light.png.
part_secrets_desktop() {
  local home="$work/desktop-home" port credentials cx cy cw ch
  local long=tool_with_a_rather_long_descriptive_name_number_07_for_testing_wrapping
  local other=resolve-library-id-for-context7-lookups-and-docs
  local said='docker pull ubuntu:22.04 failed on a ${XDG_SESSION_TYPE} session in ${PWD}/build (Kubuntu); expected application/json'
  start_display
  start_dunst
  need_a11y_bus
  start_planted_http
  port=$planted_http_port
  write_secrets_home "$home" "{
    \"weather\": {\"command\": \"$planting\",
                \"args\": [\"$work/planted-weather.log\", \"words\", \"$said\", \"$home/proj/mcp/weather/build/index.js\"]},
    \"gcs\": {\"command\": \"$planting\",
            \"args\": [\"$work/planted-gcs.log\", \"words\", \"no such file: '\${GOOGLE_APPLICATION_CREDENTIALS}'\"]},
    \"gateway\": {\"url\": \"http://127.0.0.1:$port/mcp\",
                \"headers\": {\"Content-Type\": \"application/json\", \"X-Api-Key\": \"Hd4Jx cobalt-9038\"}},
    \"marked\": {\"command\": \"$planting\", \"args\": [\"$work/planted-marked.log\", \"stderr\", \"DB_PASSWORD\"],
               \"env\": {\"DB_PASSWORD\": \"Dunlin Vex9-plum\"}},
    \"wrapped\": {\"command\": \"$planting\", \"args\": [\"$work/planted-wrapped.log\", \"wrap\", \"SERVICE_TOKEN\"],
                \"env\": {\"SERVICE_TOKEN\": \"Sandpiper Godwit-Knot-7731\"}},
    \"login\": {\"command\": \"$planting\", \"args\": [\"$work/planted-login.log\", \"said\", \"PGPASSWORD\"]}}"
  printf '%s\n' "{\"mcpServers\": {\"toolbox\": {\"command\": \"$planting\",
    \"args\": [\"$work/planted-tools.log\", \"tools\", \"TOOL_NAMES\"], \"env\": {\"TOOL_NAMES\": \"$long $other\"}}}}" \
    >"$home/.claude.json"
  credentials="$home/proj/.secrets/service-account.json"
  mkdir -p "$home/proj/.secrets"
  echo '{}' >"$credentials"
  # Started in the project folder, as from a terminal there: the shell sets PWD and OLDPWD.
  cd "$home/proj"
  DESKTOP_SESSION=ubuntu GDMSESSION=ubuntu XDG_SESSION_DESKTOP=ubuntu XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP=ubuntu:GNOME SSH_AUTH_SOCK=/run/user/1000/keyring/ssh \
    GOOGLE_APPLICATION_CREDENTIALS="$credentials" PGPASSWORD='Curlew Dunlin-41' QT_QPA_PLATFORM=xcb \
    run_torvik_read "$home"
  cd - >/dev/null
  wait_for "the panel to open without a tray" panel_geometry
  wait_for "the servers' checks" servers_checked "$home" weather=broken gcs=broken gateway=broken \
    marked=broken wrapped=broken login=broken toolbox=healthy
  ask_through_helper "$home" \
    "{\"action\":\"hide_tool\",\"server\":\"toolbox\",\"tool\":\"$long\",\"reason\":\"$long and $other are never used; key Dunlin Vex9-plum\"}" \
    "$work/ask.out"
  wait_for "the ask's notification" dunst_displays_over 0
  # Read and closed: it shows over the list's first rows.
  dunstctl close-all
  wait_for "the notification in dunst's history" sh -c 'dunstctl history | grep -q "asks to hide"'
  dunstctl history >"$given/notifications.json"

  wait_for "the panel's views on the accessibility bus" "$a11y" where Servers
  click_named Servers
  wait_for "the panel to show what needs you" needs_you_only
  click_named 'push button|Show only what needs you*'
  wait_for "the panel to show all servers" all_servers_shown
  read_card weather 'Non-zero exit' card-secret-desktop-light.png
  copy_from_card weather
  read_card gcs 'Non-zero exit' card-secret-gcs-light.png
  read_card gateway 'HTTP 502' card-secret-gateway-light.png
  copy_from_card gateway
  for name in marked wrapped login; do
    read_card "$name" 'Non-zero exit' "card-secret-$name-light.png"
  done
  read_card toolbox "$long and $other are never used" card-secret-toolbox-light.png
  # With no call on record the tools may wait in the fold of those not used.
  if card_shows 'button|Not used in'; then
    click_named 'Not used in*'
  fi
  wait_for "the tool's switch" card_shows "check box|$long switch|"
  click_named "$long switch"
  wait_for "the preview of hiding the tool" card_shows "heading|Hide $long in toolbox?|"
  read_before_clicking
  click_named 'Show the exact change in each file'
  wait_for "the exact change" card_shows "\"mcp__toolbox__$long\""
  views_named views-tool-preview
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-secret-tool-preview-light.png" "$cx" "$cy" "$cw" "$ch"
  click_named Cancel
  wait_for "the card's details after the preview" card_shows "check box|$long switch|"
  keep_published "$home" weather gcs gateway marked wrapped login toolbox
  stop_torvik

  expect_planted "$work/planted-http.log" 'Hd4Jx cobalt-9038'
  expect_planted "$work/planted-marked.log" 'Dunlin Vex9-plum'
  expect_planted "$work/planted-wrapped.log" 'Sandpiper Godwit-Knot-7731'
  expect_planted "$work/planted-login.log" 'Curlew Dunlin-41'
  local words='docker pull ubuntu:22\.04 failed on a wayland session in .*/proj/build \(Kubuntu\); expected application/json'
  for file in status.json status.md torvik_problems.out views-weather.txt copied-weather-Copy-errors.txt; do
    expect_given "$file" "$words"
  done
  for file in status.json status.md torvik_server-weather.out copied-weather-Copy-errors.txt; do
    expect_given "$file" '/proj/mcp/weather/build/index\.js'
  done
  for file in status.json status.md torvik_problems.out views-gcs.txt; do
    expect_given "$file" "no such file: '.*/proj/\.secrets/service-account\.json'"
  done
  for file in status.md views-gateway.txt copied-gateway-Copy-errors.txt; do
    expect_given "$file" 'HTTP 502: upstream upstream'
  done
  expect_given views-login.txt 'login rejected for '
  expect_given notifications.json "asks to hide $long in toolbox: .*$long and $other are never used; key "
  expect_given views-toolbox.txt "$long and $other are never used; key "
  expect_given views-tool-preview.txt "\"mcp__toolbox__$long\""
  grep -q "$long and $other are never used" "$work/ask.out" || fail "torvik-mcp did not repeat the tools' names: $(cat "$work/ask.out")"
  for value in 'Hd4Jx cobalt-9038' 'Dunlin Vex9-plum' 'Sandpiper Godwit-Knot-7731' 'Curlew Dunlin-41'; do
    note_pieces "$value"
  done
  no_leaks
}

# secrets_preview: OpenCode keeps its two servers on one line of its file; the preview of turning
# one off shows that line, with the other's --api-key value, before and after. The preview, the
# card, the status files and torvik-mcp's answers show no piece of it.
# Shot: card-secret-preview-light.png.
part_secrets_preview() {
  local home="$work/preview-home" healthy="$fixtures/servers/healthy.sh" cx cy cw ch
  start_display
  start_tray
  need_a11y_bus
  write_secrets_home "$home" '{}'
  mkdir -p "$home/.config/opencode"
  printf '%s\n' "{\"mcp\": {\"kappa\": {\"type\": \"local\", \"command\": [\"$healthy\", \"--api-key\",\"hunter2hunter2\"]}, \"mnemo\": {\"type\": \"local\", \"command\": [\"$healthy\"]}}}" \
    >"$home/.config/opencode/opencode.json"
  cp "$home/.config/opencode/opencode.json" "$work/planted-preview.json"
  run_torvik_read "$home"
  wait_for "both servers' checks" servers_checked "$home" kappa=healthy mnemo=healthy
  keep_published "$home" kappa mnemo
  open_panel_from_tray "the panel to open on the servers of the one-line file"
  wait_for "the panel's views on the accessibility bus" "$a11y" where Servers
  click_named Servers
  read_card mnemo 'OpenCode' card-secret-mnemo-light.png
  click_named 'OpenCode switch'
  wait_for "the switch preview" card_shows 'heading|Turn off mnemo'
  read_before_clicking
  click_named 'Show the exact change in each file'
  wait_for "the exact change" card_shows 'label|- {"mcp"'
  views_named views-preview-mnemo
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-secret-preview-light.png" "$cx" "$cy" "$cw" "$ch"
  click_named Cancel
  wait_for "the card's details after the preview" card_shows 'check box|OpenCode switch|'
  stop_torvik
  cmp -s "$home/.config/opencode/opencode.json" "$work/planted-preview.json" || fail "the preview wrote the file"

  expect_planted "$work/planted-preview.json" hunter2hunter2
  expect_given views-preview-mnemo.txt '"--api-key",'
  note_pieces hunter2hunter2
  no_leaks
}
