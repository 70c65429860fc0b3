#!/usr/bin/env bash
# The player folder at start: settings.xml values no display takes are
# replaced and the file corrected; CEGUI.log goes into the player folder, not
# the working directory; a player folder that cannot be written is said once,
# and the game still runs; a FIFO in place of a player file neither hangs the
# game nor is replaced; a damaged file is kept and its copy named; old
# temporary files of killed saves are cleared; a relative XDG_DATA_HOME is
# not used. Each run is closed like run_and_close.sh does.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export VORLUND_NO_MESSAGE_BOXES=1 VORLUND_RELAY_ADDRESS=127.0.0.1 VORLUND_RELAY_PORT=0
failed=0

# run: starts the game, lets it run for up to three seconds, asks it to close
# and answers its status; what it said is in $work/said.
run() {
  "$program" 2>"$work/said" &
  local pid=$! status=0
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" || status=$?
  return $status
}
fail() {
  echo "FAILED: $*" >&2
  cat "$work/said" >&2
  failed=1
}

export VORLUND_HOME=$work/home
mkdir -p "$VORLUND_HOME"
printf '<?xml version="1.0" ?><settings version="0.4"><video><width>100000</width><height>abc</height><windowed>true</windowed></video></settings>' \
  >"$VORLUND_HOME/settings.xml"
run || fail "the game ended with $? over settings no display takes"
grep -q "<width>1024</width>" "$VORLUND_HOME/settings.xml" && grep -q "<height>768</height>" "$VORLUND_HOME/settings.xml" \
  || fail "settings.xml was not corrected: $(cat "$VORLUND_HOME/settings.xml")"
grep -qF "settings.xml: a window of 100000 x 0 cannot be shown on this display; using 1024 x 768" "$work/said" \
  || fail "the correction was not said"
[[ -s "$VORLUND_HOME/CEGUI.log" ]] || fail "no CEGUI.log in the player folder"
[[ -e "$work/CEGUI.log" ]] && fail "CEGUI.log in the working directory"

export VORLUND_HOME=$work/blocker
echo "not a folder" >"$VORLUND_HOME"
run || fail "the game ended with $? with a player folder it cannot write"
said=$(grep -c "will not be saved: the player folder \"$VORLUND_HOME\" cannot be written (it is not a folder)" "$work/said")
[[ $said -eq 1 ]] || fail "the unwritable player folder was said $said times"
[[ -e "$work/CEGUI.log" ]] && fail "CEGUI.log in the working directory"

# HOME's player folder, since the XDG rules ignore a relative
# XDG_DATA_HOME, holding FIFOs, zeros and an old temporary file.
unset VORLUND_HOME
export HOME=$work/user XDG_DATA_HOME=relative
folder=$HOME/.local/share/vorlund
mkdir -p "$folder"
mkfifo "$folder/settings.xml" "$folder/profiles.dat"
head -c 18200 /dev/zero >"$folder/highscores.dat"
echo "half a save" >"$folder/profiles.dat.tmp-a1B2c3"
touch -d "1 hour ago" "$folder/profiles.dat.tmp-a1B2c3"
run || fail "the game ended with $? over a FIFO, zeros and an old temporary file"
[[ -e "$work/relative" ]] && fail "a relative XDG_DATA_HOME was used"
for name in settings.xml profiles.dat; do
  [[ -p "$folder/$name" ]] || fail "$name was replaced"
  grep -qF "$folder/$name cannot be read (it is not a regular file)" "$work/said" || fail "the FIFO $name was not told"
done
cmp -s "$folder/highscores.dat.bak" <(head -c 18200 /dev/zero) || fail "the zeros were not kept aside"
grep -qF "$folder/highscores.dat is damaged; it was kept as $folder/highscores.dat.bak" "$work/said" \
  || fail "the kept copy was not named"
[[ -s "$folder/highscores.dat" ]] || fail "no fresh highscores.dat"
[[ -e "$folder/profiles.dat.tmp-a1B2c3" ]] && fail "the old temporary file is still there"
ls "$work"/*.dmp >/dev/null 2>&1 && fail "a crash report was written"
exit $failed
