#!/bin/bash
# Prints the prefix of the cross-built dependencies (empty until scripts/setup-deps.sh exists).
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$here/setup-deps.sh" ] && "$here/setup-deps.sh" --print-prefix
exit 0
