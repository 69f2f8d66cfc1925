#!/bin/sh
# A run whose loading stops on broken data exits with code 5 and says what
# stopped it, naming the file; a good run is checked by app.headless.
# usage: loading_stopped.sh GAME DATA WORK CASE
game=$1 data=$2 work=$3 case=$4
set -u
rm -rf "$work" && mkdir -p "$work" && cp -r "$data" "$work/data" || exit 1
d="$work/data"
frames="--frames 240"
tap=''
case "$case" in
  table)          printf '{ broken' > "$d/Tables/tbl_tbltower.json"; expect='tbl_tbltower' ;;
  template)       printf '{' > "$d/MenuCanvas.prefab.json"; expect='MenuCanvas' ;;
  mode_template)  printf '{' > "$d/GameModes/GameMode_GamePlay.prefab.json"; expect='GameMode_GamePlay.prefab.json' ;;
  scene)          printf '{"objects": 5}' > "$d/Scenes/GamePlay.scene.json"; expect='Scenes/GamePlay.scene.json' ;;
  loading_scene)  rm "$d/Scenes/Loading.scene.json"; expect='Scenes/Loading.scene.json' ;;
  page_config)    printf '{' > "$d/UI/UIConfig.json"; expect='UI/UIConfig' ;;
  # The battle's screen, a new player's first screen.
  page_template)
    printf '{' > "$d/UI/Pages/Battle/UI_GamePlayPage.prefab.json"; frames='--frames 400'
    expect='UI_GamePlayPage could not be opened: .*UI/Pages/Battle/UI_GamePlayPage' ;;
  start_missing)  rm "$d/Scenes/Start.scene.json"; expect="$d/Scenes/Start.scene.json is missing" ;;
  start_malformed)
    printf '{ "objects": [\n  { "name": "EnterLoading" }\n' > "$d/Scenes/Start.scene.json"
    expect='Start.scene.json: malformed JSON: .*line 3, column 1' ;;
  start_shape)
    printf '{ "objects": [ { "name": "E", "components": [ { "type": "EnterLoadin" } ] } ] }' > "$d/Scenes/Start.scene.json"
    expect='Start.scene.json), objects\[0\], object "E", field "components\[0\].type" names unknown component type' ;;
  # Headless without a frame limit: nobody can press retry, so the run ends by itself.
  no_frame_limit) printf '{ broken' > "$d/Tables/tbl_tbltower.json"; expect='tbl_tbltower'; frames='' ;;
  *) echo "unknown case $case"; exit 1 ;;
esac
# shellcheck disable=SC2086
timeout 300 "$game" --headless $frames $tap --data "$d" --save "$work/save.db" > "$work/out" 2> "$work/err"
code=$?
if [ $code -ne 5 ]; then echo "exit code $code, expected 5"; tail -n 20 "$work/err"; exit 1; fi
if ! grep -q "^gear_defence: the game's loading stopped: " "$work/err"; then echo "no stop message"; exit 1; fi
# The reason names the file (and for a malformed file the place in it).
if ! grep -q -- "$expect" "$work/err"; then echo "nothing matches: $expect"; grep -i error "$work/err" | head; exit 1; fi
exit 0
