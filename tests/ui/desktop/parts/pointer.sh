# Parts of the desktop test of what a pointer user sees on screens of other sizes and scales.

# double_scale: a screen of 1600x1000 pixels drawn at twice the size (800x500 points), with no
# tray: the panel, which opens by itself, is made lower than designed so that the whole of it,
# its footer included, lies on the screen; its list scrolls; the footer's menu button opens its
# menu. Shot: panel-double-scale.png.
part_double_scale() {
  local home="$work/demo-home" x y w h fx fy
  start_display 1600x1000
  need_a11y_bus
  mkdir -p "$home"
  QT_SCALE_FACTOR=2 run_torvik_read "$home" --demo
  wait_for "the panel to open without a tray" panel_geometry
  wait_for "the agents' rows" "$a11y" where 'push button|Claude Desktop'
  read -r x y w h < <(panel_geometry)
  echo "panel at $x,$y ${w}x$h on the 1600x1000 screen"
  [ "$y" -ge 0 ] && [ $((y + h)) -le 1000 ] && [ "$w" -eq 760 ] ||
    fail "the panel runs from $y to $((y + h)) on a screen 1000 high, ${w} wide"
  # Its centre in points, as a screen reader reads places: in pixels, twice that.
  read -r fx fy < <("$a11y" where 'Settings and Quit') || fail "the footer's menu button does not show"
  ((2 * fy > y && 2 * fy < 1000 && 2 * fx > x)) ||
    fail "the footer's menu button lies at $((2 * fx)),$((2 * fy)), off the panel or the screen"
  "$grab" "$shots/panel-double-scale.png"
  "$a11y" press 'Settings and Quit' || fail "the footer's menu button takes no press"
  wait_for "the footer's menu on the low screen" "$a11y" where 'Settings…'
  xdotool key Escape
  stop_torvik
}

# Whether a tool tip of that text shows, as a screen reader finds it.
tip_shows() { "$a11y" dump 2>/dev/null | grep -F "|$1|" | grep '^ *tool tip|' | grep '|shown$' >/dev/null; }

# one_and_a_half: the panel at one and a half times the size, with no tray, in the light and the
# dark look: the pointer resting on the footer's search button shows its tip, whole pixels of the
# screen (no column beside it left undrawn, as the pictures show).
# Shots: panel-search-tip-1.5-light.png, panel-search-tip-1.5-dark.png.
part_one_and_a_half() {
  local home x y look
  start_display 1280x800
  need_a11y_bus
  for look in light dark; do
    home="$work/home-$look"
    mkdir -p "$home/.config/torvik"
    echo "{\"appTheme\": {\"string\": \"$look\"}}" >"$home/.config/torvik/com.torvik.app.json"
    QT_SCALE_FACTOR=1.5 run_torvik_read "$home"
    wait_for "the panel to open without a tray ($look)" panel_geometry
    wait_for "the footer's search button ($look)" "$a11y" where 'Search (Ctrl+F)'
    # In points, as a screen reader reads places; the pointer goes in pixels.
    read -r x y < <("$a11y" where 'Search (Ctrl+F)')
    x=$((x * 3 / 2)) y=$((y * 3 / 2))
    xdotool mousemove "$((x - 3))" "$y" mousemove "$x" "$y"
    wait_for "the search button's tip ($look)" tip_shows 'Search (Ctrl+F)'
    "$grab" "$shots/panel-search-tip-1.5-$look.png"
    stop_torvik
  done
}

# The panel's window on the screen, whatever its height, at any scale: "x y w h".
panel_box() {
  local id x y w h
  for id in $(xdotool search --onlyvisible --name '^torvik$' 2>/dev/null); do
    read -r x y w h < <(window_box "$id")
    if [ "$w" -eq 380 ] || [ "$w" -eq 570 ]; then
      echo "$x $y $w $h"
      return 0
    fi
  done
  return 1
}
# The open panel lies under the top $1 points of the 600-high screen, its footer's menu button
# within it (a screen reader reads its place on the screen).
panel_below() {
  local x y w h fy
  read -r x y w h < <(panel_box) || return 1
  read -r _ fy < <("$a11y" where 'Settings and Quit') || return 1
  ((y >= $1 && y + h <= 600 && fy > y && fy < y + h))
}

# work_area_shrinks: on a screen of 1024x600 under openbox, with the tray along the top, the panel
# opens under its icon; a panel of the desktop that takes the top 300 points while the panel is open
# (the tray's own room grown) fits the panel again below it, lower, its footer on the screen, as a
# change of the screen's size or scale does.
# Shot: panel-work-area-shrunk.png.
part_work_area_shrinks() {
  local home="$work/demo-home" tray
  start_display 1024x600
  start_openbox
  start_tray
  need_a11y_bus
  mkdir -p "$home"
  run_torvik_read "$home" --demo
  open_panel_from_tray "the panel on the 1024x600 screen"
  wait_for "the panel under the tray" panel_below 24
  # The tray host's shown window says it keeps the top 300 points for itself.
  tray=$(xdotool search --onlyvisible --class trayer | head -n 1)
  [ -n "$tray" ] || fail "no tray host's window"
  xprop -id "$tray" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0, 0, 300, 0, 0, 0, 0, 0, 0, 1023, 0, 0"
  wait_for "openbox to leave the top 300 points to the tray" sh -c "xprop -root _NET_WORKAREA | grep -q '= 0, 300, 1024, 300'"
  wait_for "the open panel fitted below the tray's room" panel_below 300
  "$grab" "$shots/panel-work-area-shrunk.png"
  stop_torvik
}

# card_small_screen: a screen of 1024x600 pixels at one and a half times the size (683 x 400
# points), with the tray at the bottom left: the panel opens above its icon, at the screen's left,
# and a server's card, which has the room of neither side, stands wholly on the screen on the side
# with more room (the right), over no more of the panel than it must.
# Shot: card-small-screen.png.
part_card_small_screen() {
  local home="$work/demo-home" px py pw ph cx cy cw ch
  start_display 1024x600
  start_tray bottom left
  need_a11y_bus
  mkdir -p "$home"
  QT_SCALE_FACTOR=1.5 run_torvik_read "$home" --demo
  open_panel_from_tray "the panel above a tray at the bottom left"
  read -r px py pw ph < <(panel_box)
  "$a11y" where 'stripe,*' >/dev/null 2>&1 || "$a11y" press 'Claude Desktop' || fail "the agent's row takes no press"
  wait_for "the agent's servers" "$a11y" where 'stripe,*'
  "$a11y" press 'stripe,*' || fail "the server's row takes no press"
  wait_for "the server's card" card_shown
  read -r cx cy cw ch < <(card_window)
  echo "panel at $px,$py ${pw}x$ph, card at $cx,$cy ${cw}x$ch on the 1024x600 screen"
  ((cx >= 0 && cy >= 0 && cx + cw <= 1024 && cy + ch <= 600)) || fail "the card runs off the screen"
  # About 683 points: 380 of the panel from 8, 340 of the card at the right edge (give or take the
  # rounding of a point and a half), some 45 of them over the panel.
  ((cx > px + pw / 2 && cx + cw >= 1020)) || fail "the card covers the panel from $cx, the right side free"
  "$grab" "$shots/card-small-screen.png"
  stop_torvik
}
