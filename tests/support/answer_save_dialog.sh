#!/bin/sh
# Answers the save dialog shown on $DISPLAY the way an operator does, for the
# native save-dialog test and the end-to-end tests alike:
#   answer_save_dialog.sh type <path>   types the path over the proposed name, then Return
#   answer_save_dialog.sh accept        Return on the proposed name
#   answer_save_dialog.sh cancel        Escape
# It waits for the dialog, and returns once the dialog's window is gone: the
# program answers its call before GTK has destroyed the window, so a next
# dialog searched for at once could find this one while it goes.
# GTK closes the dialog on the last key's press, so xdotool may find the
# window gone when it sends the release (BadWindow): the dialog then counts
# as answered when none is shown any more, and is searched for and answered
# again when one is. A window just mapped may refuse the focus for a moment
# (BadMatch), and on a loaded machine keys sent before GTK has set the dialog
# up can be lost: a failed answer is tried again, and so is one that leaves
# the same dialog shown for a while. KALVO_DIALOG_TIMEOUT (seconds, default
# 60) bounds it all.
mode=$1
path=${2-}
case $mode in
  type) [ -n "$path" ] || { echo "answer_save_dialog: type needs a path" >&2; exit 2; } ;;
  accept | cancel) ;;
  *) echo "answer_save_dialog: type <path>, accept or cancel, not \"$mode\"" >&2; exit 2 ;;
esac
deadline=$(($(date +%s) + ${KALVO_DIALOG_TIMEOUT:-60}))
late() { [ "$(date +%s)" -ge "$deadline" ]; }
errors=$(mktemp) || exit 1
trap 'rm -f "$errors"' EXIT
# The save dialogs shown now, one a line. xdotool exits 1 without a word when
# there is none; a search that fails (a window GTK destroys while xdotool
# looks at it, a time-out) tells nothing and is made again, so that a dialog
# is never taken for gone. Fails only at the deadline.
shown() {
  while :; do
    found=$(timeout 10 xdotool search --onlyvisible --name '^Save As$' 2>"$errors")
    status=$?
    if [ "$status" -eq 0 ] || { [ "$status" -eq 1 ] && [ ! -s "$errors" ]; }; then
      [ -z "$found" ] || printf '%s\n' "$found"
      return 0
    fi
    late && return 1
    sleep 0.1
  done
}
x() { timeout 30 xdotool "$@"; }

keys() {
  x windowfocus --sync "$1" || return
  case $mode in
    type)
      x key --window "$1" ctrl+a && x type --delay 5 --window "$1" "$path" || return
      # GTK completes the typed name as it comes; let it settle before Return.
      sleep 0.3
      x key --window "$1" Return
      ;;
    accept) x key --window "$1" Return ;;
    cancel) x key --window "$1" Escape ;;
  esac
}

# Waits up to $2 seconds for the window $1 to go; false while it is shown.
gone() {
  until_at=$(($(date +%s) + $2))
  while :; do
    list=$(shown) || return 1
    printf '%s\n' "$list" | grep -qx "$1" || return 0
    [ "$(date +%s)" -ge "$until_at" ] && return 1
    sleep 0.1
  done
}

while :; do
  window=$(shown | head -n 1)
  if [ -z "$window" ]; then
    late && { echo "answer_save_dialog: no save dialog was shown" >&2; exit 1; }
    sleep 0.1
    continue
  fi
  if ! out=$(keys "$window" 2>&1); then
    late && { echo "answer_save_dialog: $out" >&2; exit 1; }
    case $out in
      # The window went while xdotool still spoke to it, after its key or before.
      *BadWindow*) list=$(shown) && [ -z "$list" ] && exit 0 ;;
      *) sleep 0.2 ;;
    esac
    continue
  fi
  gone "$window" 10 && exit 0
  late && { echo "answer_save_dialog: the save dialog $window is still shown" >&2; exit 1; }
done
