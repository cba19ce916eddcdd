#!/bin/sh
# Runs a command on a virtual X display of its own:
#   x_session.sh <width>x<height>x<depth> command [argument...]
# Xvfb chooses a free display number itself and names it once it accepts
# clients (-displayfd), so any number of these start side by side without
# racing for a number. Xvfb ends with the command (or with the caller's
# process group, which the end-to-end harness ends as a whole).
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-x.XXXXXX") || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# Xvfb's end closes the pipe too: an empty number means it did not start.
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  rm -rf "$dir"
  exit 1
fi
rm -rf "$dir"
DISPLAY=:$number
export DISPLAY
"$@"
status=$?
kill "$xvfb" 2>/dev/null
exit "$status"
