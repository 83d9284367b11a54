#!/usr/bin/env bash
# Fails when a compiler source includes a header of a compiler folder that
# its folder may not reach. The arrows are the link dependencies of
# src/compcore/*/CMakeLists.txt; a folder may reach what its arrows reach
# in turn, and every folder may reach common.
# Fails as well on an include circle inside src/gui or inside one of the
# compiler folders listed at the end.
set -euo pipefail
src="$(cd "$(dirname "$0")/../src" && pwd)"
cd "$src/compcore"

declare -A arrows=(
  [common]=""
  [cc_er]=""
  [cc_in]="cc_er"
  [cc_stab]="cc_in"
  [cc_mod]="cc_in"
  [cc_reloc]="cc_er"
  [cc_gen]="cc_reloc cc_stab cc_in cc_er"
  [cc_parse]="cc_gen cc_mod cc_stab cc_in"
  [cc_finish_output]="cc_gen cc_reloc"
  [cc_rom]="cc_gen cc_reloc"
  [link]=""
)
arrows[cc_go]="${!arrows[*]}"

# reach[folder]: every folder it may include, itself and common among them.
declare -A reach
for folder in "${!arrows[@]}"; do
  seen=" $folder common "
  pending="${arrows[$folder]}"
  while [[ -n "${pending// /}" ]]; do
    read -r next pending <<<"$pending"
    [[ "$seen" == *" $next "* ]] && continue
    seen+="$next "
    pending+=" ${arrows[$next]}"
  done
  reach[$folder]="$seen"
done

status=0
while IFS= read -r -d '' file; do
  folder="${file#./}"
  folder="${folder%%/*}"
  if [[ -z "${reach[$folder]+set}" ]]; then
    echo "$file: not in a compiler folder"
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    [[ -z "$line" ]] && continue
    if [[ "${reach[$folder]}" != *" $target "* ]]; then
      echo "$file:$line: $folder may not include $target"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]compcore/' "$file" |
           sed -E 's|^([0-9]+):[^"<]*["<]compcore/([^">]*)[">].*|\1:\2|; s|:([^/]*)/.*|:\1|; s|:[^/]*\.[a-z]+$|:(no folder)|')
done < <(find . -mindepth 1 \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' -o -name '*.g' \) -print0)

if [[ $status -ne 0 ]]; then
  echo "include arrows: see src/compcore/README.md for the folders and their arrows"
fi

# A unit is a header with its source; one unit reaches another when either
# of its files includes the other's header. tsort finds the circles among
# those arrows, inside each folder named below (the arrows above keep the
# compiler's folders apart).
cd "$src"
check_circles() {
  local dir=$1 arrows circles
  arrows=$({ grep -rHo --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$dir/[^\"]*\"" "$dir" || true; } |
    sed -E 's|^([^:]*)\.[a-z]+:.*"([^"]*)\.[a-z]+"$|\1 \2|' | awk '$1 != $2')
  if ! circles=$(tsort <<<"$arrows" 2>&1 >/dev/null); then
    echo "include circle among these units of src/$dir:"
    sed -n 's/^tsort: \([^-].*\)/  \1/p' <<<"$circles" | grep -v 'input contains a loop' | awk '!seen[$0]++'
    status=1
  fi
}
# The compiler's folders whose units are free of circles; the others join
# as their circles go.
for dir in gui compcore/common compcore/cc_er compcore/cc_in compcore/cc_mod compcore/cc_reloc compcore/cc_finish_output compcore/cc_stab \
  compcore/cc_rom compcore/cc_gen compcore/cc_parse compcore/cc_go; do
  check_circles "$dir"
done
exit $status
