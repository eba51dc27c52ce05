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
