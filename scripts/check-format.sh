#!/usr/bin/env bash
# Fails when clang-format (with the repository's .clang-format) would change
# a tracked C++ file; lists those files and the command that formats them.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed: run scripts/install-deps.sh" >&2
  exit 1
fi

unformatted=()
while IFS= read -r file; do
  # A file deleted but not yet committed is not checked.
  if [ -f "$file" ] && ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files '*.cpp' '*.hpp')

if [ ${#unformatted[@]} -ne 0 ]; then
  echo "check-format: ${#unformatted[@]} file(s) differ from what clang-format makes of them:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "check-format: format them with" >&2
  echo "  clang-format -i ${unformatted[*]}" >&2
  exit 1
fi
