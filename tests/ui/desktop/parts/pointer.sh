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
  read -r fx fy < <("$a11y" where 'Settings and Quit') || fail "the footer's menu button does not show"
  ((fy > y && fy < 1000)) || fail "the footer's menu button lies at $fy, off the panel or the screen"
  "$grab" "$shots/panel-double-scale.png"
  "$a11y" press 'Settings and Quit' || fail "the footer's menu button takes no press"
  wait_for "the footer's menu on the low screen" "$a11y" where 'Settings…'
  xdotool key Escape
  stop_torvik
}
