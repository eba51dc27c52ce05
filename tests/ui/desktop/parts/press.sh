# Parts of the desktop test of presses of the pointer that the user cannot have meant for what they
# land on: a real torvik over the reference server, clicked with xdotool as a pointer user clicks.

# The box "x y w h" of the card's first shown accessible of that role and name.
card_box() {
  card_tree | awk -F'|' -v role="$1" -v name="$2" '{sub(/^ */, "", $1)} $1 == role && $2 == name {
    split($3, b, ","); print b[1], b[2], b[3], b[4]; exit}' | grep .
}
# Whether the point "x y" lies in the box "bx by bw bh".
point_in_box() { (($1 >= $3 && $1 < $3 + $5 && $2 >= $4 && $2 < $4 + $6)); }

# card_double_click: a double click on a tool's switch in a server's card shows the preview of
# hiding the tool, whose Hide button comes under the pointer (the part picks the tool whose switch
# lies where Hide shows), and leaves it waiting: the second click lands on Hide as the preview shows
# and writes nothing, and Codex's file stays byte for byte as it was while the preview shows. A click
# on Hide once the preview was there to read writes the file.
# Shot: card-double-click-desktop-light.png.
part_card_double_click() {
  local x y bx by bw bh tool='' line cx cy cw ch
  open_card_of_everything
  wait_for "the card's tools" card_shows 'check box|echo switch|'
  # Where Hide shows in a tool's preview: the first tool's, cancelled.
  click_named 'echo switch'
  wait_for "the preview of hiding echo" card_shows 'push button|Hide|'
  read -r bx by bw bh < <(card_box 'push button' Hide) || fail "no box of Hide: $(card_tree)"
  read_before_clicking
  click_named Cancel
  wait_for "the card's details after Cancel" card_shows 'check box|echo switch|'
  while read -r line; do
    read -r x y < <(awk -F'|' '{split($3, b, ","); print b[1] + int(b[3] / 2), b[2] + int(b[4] / 2)}' <<<"$line")
    if point_in_box "$x" "$y" "$bx" "$by" "$bw" "$bh"; then
      tool=$(awk -F'|' '{sub(/ switch$/, "", $2); print $2}' <<<"$line")
      break
    fi
  done < <(card_tree | grep -E '^ *check box\|[^|]+ switch\|' | grep -v -e 'Codex / ChatGPT desktop switch' -e 'Cursor switch')
  [ -n "$tool" ] || fail "no tool's switch lies where Hide shows ($bx,$by ${bw}x$bh): $(card_tree)"

  codex_untouched() { cmp -s "$card_home/.codex/config.toml" "$work/codex-before.toml"; }
  preview_or_write() { card_shows "heading|Hide $tool in everything?|" || ! codex_untouched; }
  xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
  wait_for "the preview of hiding $tool" preview_or_write
  codex_untouched || fail "the double click wrote Codex's file"
  read -r bx by bw bh < <(card_box 'push button' Hide) || fail "no box of Hide: $(card_tree)"
  point_in_box "$x" "$y" "$bx" "$by" "$bw" "$bh" ||
    fail "the double click at $x,$y was not on Hide ($bx,$by ${bw}x$bh): nothing was tried"
  read_before_clicking
  card_shows 'push button|Hide|' || fail "the preview went after the double click: $(card_tree)"
  codex_untouched || fail "the double click wrote Codex's file"
  read -r cx cy cw ch < <(card_window)
  "$grab" "$shots/card-double-click-desktop-light.png" "$cx" "$cy" "$cw" "$ch"
  click_named Hide
  wait_for "a later click on Hide to write Codex's file" grep -q "disabled_tools = \[\"$tool\"\]" \
    "$card_home/.codex/config.toml"
  stop_torvik
}
