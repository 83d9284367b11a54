# Sourced by the soak scripts: runs a soak tool over COUNT seeds from
# FIRST, split into JOBS shards side by side, each called as
#   TOOL FIRST_SEED_OF_SHARD SHARE_COUNT OUT_DIR ARGS...
# TOOL may be a shell function (a test binary's shard, say). Prints the
# outcome, naming OUT_DIR where the tool keeps its reproducers, and returns
# nonzero when any shard found a disagreement.
#   run_seed_shards JOBS COUNT FIRST OUT_DIR TOOL [ARGS...]
run_seed_shards() {
  local jobs=$1 count=$2 first=$3 out=$4 tool=$5
  shift 5
  local share=$(( (count + jobs - 1) / jobs )) status=0 i pid
  local pids=()
  for ((i = 0; i < jobs; i++)); do
    "$tool" $((first + i * share)) "$share" "$out" "$@" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
  if [ "$status" -eq 0 ]; then
    echo "no disagreements"
  elif [ -n "$out" ]; then
    echo "reproducers in $out"
  else
    echo "disagreements: see the shards' output above"
  fi
  return "$status"
}
