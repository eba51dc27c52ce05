# Sourced by the desktop tests: where torvik's windows are on the X display (tray icon, panel, card,
# settings, menus, widgets), read with the X utilities, and its views read and driven as a screen
# reader does, over AT-SPI (torvik-a11y).

# --- the tray icon and the panel -----------------------------------------------------------------
# The tray icon's window inside the tray host, with its absolute position: "id x y w h". Only an
# icon the tray host has mapped counts: one it has only taken in is not laid out yet, and a click
# there lands on nothing.
tray_icon() {
  local id info
  id=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {found=1} found && /"torvik": \("torvik" "torvik"\)/ {print $1; exit}')
  [ -n "$id" ] || return 1
  info=$(xwininfo -id "$id") || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  echo "$id $(awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}' <<<"$info")"
}
# The tray icon's place into ix iy iw ih (the caller's, where it has them as locals); fails while
# the tray host has no mapped icon of torvik's. Wait on it rather than reading tray_icon's answer
# after a wait.
icon_place() { read -r _ ix iy iw ih < <(tray_icon); }
# Opens the panel with a click on the tray icon, as a user does: clicks again, at the icon's place
# then, while the panel stays closed, since a click that came before the tray host had laid the
# icon out, or before torvik took it, is lost. A first start's welcome, which opens the panel by
# itself, is closed first (wait for it with close_welcome), or this click would close it.
open_panel_from_tray() {
  local what=$1 ix iy iw ih _
  for _ in 1 2 3 4 5 6; do
    wait_for "the tray icon ($what)" icon_place
    panel_geometry >/dev/null 2>&1 || xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
    # A click torvik has taken opens the panel at once; a busy machine may take its time.
    holds_within 15 panel_geometry && return 0
  done
  fail "timed out waiting for: $what"
}
# The footer's filter toggle, "Show only what needs you", is on (checked): only what needs the
# user shows.
needs_you_only() { "$a11y" states 'push button|Show only what needs you*' 2>/dev/null | grep -x checked >/dev/null; }
# The toggle shows and is off: every server shows.
all_servers_shown() { "$a11y" where 'push button|Show only what needs you*' >/dev/null 2>&1 && ! needs_you_only; }
# Turns the filter toggle off where it is on (the demo may open on what needs the user), and waits
# until every server shows; the name says which part asked.
show_all_servers() {
  if needs_you_only; then
    "$a11y" press 'push button|Show only what needs you*' || fail "the filter toggle takes no press ($1)"
  fi
  wait_for "the filter on all servers ($1)" all_servers_shown
}
# No torvik icon in the tray host (or no tray host).
no_tray_icon() {
  ! xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {found=1} found && /"torvik": \("torvik" "torvik"\)/ {hit=1} END {exit !hit}'
}
# A right click on the tray icon, which opens the application menu ("short" as the second argument:
# the menu that shows over the open panel). Clicks again, at the icon's place then, while no menu
# shows, as open_panel_from_tray does for the same reason, and says so on standard error.
open_tray_menu() {
  local what=$1 ix iy iw ih _
  for _ in 1 2 3 4 5 6; do
    wait_for "the tray icon ($what)" icon_place
    xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 3
    holds_within 15 menu_window "${2:-}" && return 0
    echo "no menu showed after a right click on the tray icon at $ix,$iy ${iw}x$ih ($what), where it is" \
      "now: $(tray_icon || echo none); clicking again" >&2
  done
  fail "timed out waiting for: the tray icon's menu ($what)"
}
# A first start in normal mode opens the panel by itself a moment after it starts, with the welcome:
# waits for it and closes it with Escape, pressed again while a press came before the panel had
# the keyboard.
close_welcome() {
  local what=$1 _
  wait_for "the welcome's panel ($what)" panel_geometry
  wait_for "the welcome's panel to fade in ($what)" panel_opaque
  for _ in 1 2 3 4 5 6; do
    xdotool key Escape
    holds_within 10 panel_hidden && return 0
  done
  fail "timed out waiting for: Escape to close the welcome's panel ($what)"
}

# The visible panel window: "id x y w h", or failure when it is not on screen.
panel_window() {
  local id info w h
  for id in $(xdotool search --onlyvisible --name '^torvik$' 2>/dev/null); do
    info=$(xwininfo -id "$id")
    w=$(awk '/Width:/ {print $NF}' <<<"$info")
    h=$(awk '/Height:/ {print $NF}' <<<"$info")
    if [ "$w" -ge 380 ] && [ "$h" -ge 560 ]; then
      awk -v id="$id" '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {printf "%s %s %s ", id, x, y}' <<<"$info"
      echo "$w $h"
      return 0
    fi
  done
  return 1
}
# The visible panel window's geometry "x y w h".
panel_geometry() {
  local window
  window=$(panel_window) || return 1
  echo "${window#* }"
}
# The panel is on screen and its fade-in has ended: the window's opacity is full (Qt sets the
# property while it fades; a window never faded has none).
panel_opaque() {
  local id opacity
  read -r id _ < <(panel_window) || return 1
  opacity=$(xprop -id "$id" _NET_WM_WINDOW_OPACITY)
  [[ "$opacity" == *"not found"* || "$opacity" == *"= 4294967295" ]]
}
panel_hidden() { ! panel_geometry >/dev/null; }

# The box "x y w h" of a window's id.
window_box() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# The visible window of that title: "id x y w h".
titled_window() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$id" ] || return 1
  echo "$id $(window_box "$id")"
}
# The detail card's window id and title, "id title": the shown utility window of torvik's that is
# named for a server (its card is titled with the server's name), not the panel (named torvik).
# Menus and sub-menus are windows of other types, named for what they hold.
card_id() {
  local id name
  for id in $(xdotool search --onlyvisible --class '^torvik$' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [ -n "$name" ] && [ "$name" != torvik ] || continue
    [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) == *_NET_WM_WINDOW_TYPE_UTILITY* ]] || continue
    echo "$id $name"
    return 0
  done
  return 1
}
# The detail card's window: "x y w h".
card_window() {
  local card
  card=$(card_id) || return 1
  window_box "${card%% *}"
}
card_shown() { card_id >/dev/null; }
card_hidden() { ! card_shown; }
settings_window() { titled_window 'torvik Settings'; }
settings_shown() { xdotool search --onlyvisible --name '^torvik Settings$' >/dev/null 2>&1; }
settings_hidden() { ! settings_shown; }
# The application menu's window: shown, named torvik, smaller than the panel and larger than the
# icon (no higher than 400 where the second argument is "short"); its id.
menu_window() {
  local id info w h
  for id in $(xwininfo -root -children | awk '/"torvik": \("torvik" "torvik"\)/ {print $1}'); do
    info=$(xwininfo -id "$id")
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    w=$(awk '/Width:/ {print $NF}' <<<"$info")
    h=$(awk '/Height:/ {print $NF}' <<<"$info")
    [ "${1:-}" != short ] || [ "$h" -lt 400 ] || continue
    if [ "$w" -ge 100 ] && [ "$w" -lt 380 ] && [ "$h" -ge 40 ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# --- the views as a screen reader reads them ------------------------------------------------------
# A click, with the pointer, in the middle of the shown accessible of that name.
click_named() {
  local x y
  read -r x y < <("$a11y" where "$1") || return 1
  xdotool mousemove "$x" "$y" click 1
}
# The accessible of that name has the keyboard.
has_keyboard() { "$a11y" states "$1" 2>/dev/null | grep -x focused >/dev/null; }
# Whether the first shown accessible so named is in that state ("focused", "selected").
a11y_state() { "$a11y" states "$1" 2>/dev/null | grep -x "$2" >/dev/null; }
# No accessible of that name shows.
a11y_gone() { ! "$a11y" where "$1" >/dev/null 2>&1; }
# Whether the open views show that text, as a screen reader reads it.
panel_shows() { "$a11y" dump 2>/dev/null | grep '|shown$' | grep -F "$1" >/dev/null; }
# What says it has the keyboard, as `torvik-a11y focused` lists it.
focus_now() { "$a11y" focused 2>/dev/null || true; }
# Something other than what was listed has the keyboard now; focus_seen keeps what was read.
focus_moved_from() {
  focus_seen=$(focus_now)
  [ -n "$focus_seen" ] && [ "$focus_seen" != "$1" ]
}
# The key (Tab or Shift+Tab), pressed as often as it takes, brings the keyboard to the accessible of
# that name; else the test fails with that reason and says what has the keyboard. The keyboard that
# a step before sends there may still be on its way; after that, each press waits for the keyboard
# to move before it looks again, so that no press is sent while the last one is still under way.
tab_until() {
  local key=$1 name=$2 reason=$3 _
  holds_within 2 has_keyboard "$name" && return 0
  focus_seen=$(focus_now)
  for _ in $(seq 30); do
    xdotool key "$key"
    # A walk of a single control leaves the keyboard where it was: then the deadline passes.
    holds_within 10 focus_moved_from "$focus_seen" || true
    has_keyboard "$name" && return 0
  done
  fail "$reason: $("$a11y" focused)"
}
# Shift+Tab, pressed as often as it takes, brings the keyboard to the panel's tab strip, on the tab
# shown ("Servers" or "Agents").
to_tab_strip() { tab_until shift+Tab "page tab|$1" "Shift+Tab does not reach the tab strip's $1 tab"; }
# A server's row says it has the keyboard and is selected.
selected_row_has_keyboard() {
  local row
  row=$("$a11y" focused 2>/dev/null | grep -m1 '^push button|.*|shown$' | cut -d'|' -f2) || return 1
  [ -n "$row" ] && "$a11y" states "push button|$row" 2>/dev/null | grep -x selected >/dev/null
}
# What has the keyboard is shown: no control that is gone keeps it.
keyboard_shown() {
  local focused
  focused=$("$a11y" focused 2>/dev/null) || return 1
  [ -n "$focused" ] && ! grep -q '|hidden$' <<<"$focused"
}
# The first shown accessible of that name, and those around it, say that (an extended regular
# expression over "role|name|description" lines).
described_as() {
  "$a11y" describe "$1" 2>/dev/null | grep -E "$2" >/dev/null ||
    fail "$3: $("$a11y" describe "$1" 2>&1)"
}
# The card's accessibles, as a screen reader reads them.
# The card's frame is named for its server, as its window is.
card_tree() {
  local card
  card=$(card_id) || return 1
  "$a11y" dump 2>/dev/null | awk -v frame="  frame|${card#* }|" 'index($0, frame) == 1 {on = 1} on' | grep '|shown$'
}
card_shows() { card_tree | grep -F "$1" >/dev/null; }
card_lacks() { ! card_shows "$1"; }
# A demo torvik read over AT-SPI, under openbox with a tray host, its settings window opened from
# the tray icon's menu (the name says which part asked).
open_demo_settings() {
  start_display
  start_tray
  start_openbox
  need_a11y_bus
  mkdir -p "$work/menu-home"
  run_torvik_read "$work/menu-home" --demo
  settings_from_tray_menu "$1"
}
# Settings… taken from the tray icon's menu, whose first item it is, by keyboard: the menu takes
# the keyboard as it opens.
settings_from_tray_menu() {
  local what=$1
  open_tray_menu "$what"
  xdotool key Down Return
  wait_for "Settings… to open the settings window ($what)" settings_window
}
# What confirms a change (a switch's preview, the open warning, an agent's ask) takes no press of
# the pointer within the double click's time of its showing (Qt's 400 ms, where no desktop setting
# says otherwise), which would be a double click's second: a user reads it first. Called once what
# is to be clicked shows, before the click.
read_before_clicking() { sleep 1; }
