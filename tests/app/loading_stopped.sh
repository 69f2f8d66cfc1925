#!/bin/sh
# A run whose loading stops on broken data (or whose first battle cannot be
# played) exits with code 5 and says what stopped it, naming the file; a good
# run is checked by app.headless.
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
  # Every table is required; an enumeration number no member has and a
  # designer time out of its range stop the load naming file, row and field.
  table_missing)  rm "$d/Tables/tbl_tblitem.json"; expect='配置不存在：tbl_tblitem' ;;
  table_enum)
    sed -i '0,/"itemType":[0-9]*/s//"itemType":999/' "$d/Tables/tbl_tblitem.json"
    expect='tbl_tblitem: row 1, field "itemType": .*999 names no member of E_ItemType' ;;
  wave_interval)
    sed -i '0,/"Interval":[0-9.]*/s//"Interval":-1e9/' "$d/Tables/tbl_tblwave.json"
    expect='tbl_tblwave: row 1, field "Interval": .*seconds is outside 0 .. 3600' ;;
  # An action file the units need (their actionGroup) is missing.
  actions_missing) rm "$d/Actions/Monster_Common.json"; expect='field "actionGroup": the action file Actions/Monster_Common.json is missing' ;;
  # A new player's first battle that cannot be played: its map or a monster
  # row does not resolve. The battle stops at once (no empty board that
  # never ends) and the run says why.
  battle_map)
    sed -i 's#"MapID":"[^"]*"#"MapID":"Maps/No_Such_Map"#' "$d/Tables/tbl_tblpass.json"; frames='--frames 400'
    expect='the battle of level 1 cannot be played: tbl_tblpass row 1 (id 1), field "MapID": the map "Maps/No_Such_Map" did not load' ;;
  battle_monster)
    sed -i 's#"MonsterId":"[^"]*"#"MonsterId":"Monster_Nobody"#' "$d/Tables/tbl_tblgroup.json"; frames=''
    expect='the battle of level 1 cannot be played: tbl_tblgroup row 1 (id 10101), field "MonsterId": names no row of tbl_tblunit ("Monster_Nobody")' ;;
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
