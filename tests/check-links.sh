#!/usr/bin/env bash
# Every relative link in README.md and docs/ leads to a file of the source.
# Usage: check-links.sh SOURCE_DIR
set -euo pipefail
cd "$1"
failed=0
for doc in README.md docs/*.md; do
  dir=$(dirname "$doc")
  # Markdown links and pictures: ](target), the target up to a space or ).
  while read -r target; do
    case $target in
    http://* | https://* | mailto:* | '#'*) continue ;;
    esac
    path=${target%%#*}
    if [ ! -e "$dir/$path" ]; then
      echo "FAIL: $doc links to $target, which is not there" >&2
      failed=1
    fi
  done < <(grep -o '](\([^) ]*\))' "$doc" | sed 's/^](\(.*\))$/\1/')
done
[ "$failed" -eq 0 ] && echo "every relative link resolves"
exit "$failed"
