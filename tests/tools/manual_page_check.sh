#!/usr/bin/env bash
# Every command that plomir help lists and every option that a command's
# --help lists must appear in the manual page, so the page cannot fall behind
# the tool. Usage: manual_page_check.sh PLOMIR PAGE
set -euo pipefail

tool=$1
page=$2
# The page writes each hyphen as \-; compare with plain ones.
text=$(sed 's/\\-/-/g' "$page")
missing=()

commands=$("$tool" help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p; s/^  \([a-z][a-z-]*\)$/\1/p')
[[ -n $commands ]] || { echo "plomir help lists no commands" >&2; exit 1; }
for command in $commands; do
    grep -q "^\.SS \"plomir $command" <<<"$text" || missing+=("command $command")
    usage=$("$tool" "$command" --help 2>/dev/null) || continue
    for option in $(grep -o -- '--[a-z0-9][a-z0-9-]*\|^ *-[a-z],' <<<"$usage" | tr -d ' ,' | sort -u); do
        [[ $option == --help ]] && continue
        grep -q -- "$option" <<<"$text" || missing+=("$command $option")
    done
done

if ((${#missing[@]})); then
    printf 'not in %s: %s\n' "$page" "${missing[@]}" >&2
    exit 1
fi
echo "every command and option of plomir is in $page"
