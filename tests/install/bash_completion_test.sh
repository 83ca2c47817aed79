#!/usr/bin/env bash
# The bash completion of kinestrip offers at each place of a command line the
# commands, options or files that fit there, and knows every command and
# option that kinestrip's own help names.
#   bash_completion_test.sh KINESTRIP COMPLETION_FILE
set -euo pipefail
kinestrip=$(realpath "$1")
completion=$(realpath "$2")
fail() { echo "bash completion: $*" >&2; exit 1; }
library=/usr/share/bash-completion/bash_completion
[ -f "$library" ] || fail "bash-completion is missing (scripts/setup installs it)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.ks B.KS b.bmp c.PNG d.json e.wav notes.txt
mkdir sub

# What the completion offers for the last word of LINE (empty after a trailing
# space), sorted, on one line.
offered() {
  bash --norc --noprofile -c '
    source "$1"
    source "$2"
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    if [[ $COMP_LINE == *" " ]]; then COMP_WORDS+=(""); fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _kinestrip kinestrip "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$library" "$completion" "$1" | xargs echo
}

# command line | what is offered
cases=(
  "kinestrip |--help --version animation export extract help info make model repair sheet thumbnail"
  "kinestrip th|thumbnail"
  "kinestrip make |B.KS a.ks sub"
  "kinestrip make out.ks |b.bmp c.PNG sub"
  "kinestrip make out.ks b.bmp |b.bmp c.PNG sub"
  "kinestrip make out.ks --sheet |b.bmp c.PNG sub"
  "kinestrip make out.ks --sheet c.PNG --data |d.json sub"
  "kinestrip make out.ks --sheet c.PNG --frame |"
  "kinestrip make out.ks --sheet c.PNG --frame 8x8 |"
  "kinestrip make out.ks --sheet c.PNG --frame 8x8 --c|--count"
  "kinestrip info --|--help --json"
  "kinestrip info --json |B.KS a.ks sub"
  "kinestrip extract --png a.ks |sub"
  "kinestrip repair a|a.ks"
  "kinestrip thumbnail -s |"
  "kinestrip thumbnail -s 64 a.ks |c.PNG sub"
  "kinestrip sheet a.ks |c.PNG sub"
  "kinestrip sheet a.ks out.png --columns 4 --data |d.json sub"
  "kinestrip sheet a.ks out.png -|--columns --data --help --pack"
  "kinestrip animation a.ks |c.PNG sub"
  "kinestrip animation a.ks out.gif --fps |"
  "kinestrip animation a.ks out.gif --to |"
  "kinestrip export --to |aseprite godot3 godot4"
  "kinestrip export --to godot4 a.ks |B.KS a.ks sub"
  "kinestrip export --to godot4 --|--fps --help --key --name --opaque --pack --padding --to"
  "kinestrip model |check make"
  "kinestrip model check |sub"
  "kinestrip model check sub |"
  "kinestrip model make sub --move |B.KS a.ks sub"
  "kinestrip model check --jump-sound |e.wav sub"
  "kinestrip model make sub --|--help --jump --jump-sound --move --move-sound --replace"
  "kinestrip model check --|--help --json --jump --jump-sound --move --move-sound"
  "kinestrip frobnicate |"
)
for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=${case#*|}
  actual=$(offered "$line")
  [ "$actual" = "$expected" ] || fail "'$line' offers '$actual', not '$expected'"
done

# Every command of the usage, and every option of a command's own help.
commands=$("$kinestrip" --help | sed -nE 's/^(usage:)? +kinestrip ([a-z]+).*/\2/p' | sort -u)
[ -n "$commands" ] || fail "kinestrip --help names no command"
for command in $commands; do
  offered "kinestrip " | grep -qw -- "$command" || fail "the command $command is not completed"
  for option in $("$kinestrip" "$command" --help | grep -oE '(^|[][ (|])--?[a-z][a-z-]*' | tr -d '[]( |' | sort -u); do
    offered "kinestrip $command -" | grep -qw -- "$option" || fail "$command's option $option is not completed"
  done
done
echo "bash completion: commands, options and files are offered where they fit"
