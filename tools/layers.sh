#!/usr/bin/env bash
# Checks that the layers stay apart, as docs/architecture.md draws them:
#
#   - only host/dos/ includes POSIX headers (and the tests, tools and
#     fuzzers around it);
#   - only host/gui/ includes Qt headers;
#   - host/gui/ takes from host/dos/ only what host/dos/windowed.h offers,
#     and nothing outside host/gui/ includes its headers.
#
# Prints each include that crosses a line, and exits 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
cross() {  # cross WHAT PATTERN FILES...: includes that match, but do not
  local what=$1 pattern=$2    # name host/dos/windowed.h
  shift 2
  local found
  found=$(grep -n -E "$pattern" "$@" 2>/dev/null | grep -v '"host/dos/windowed\.h"' || true)
  if [ -n "$found" ]; then
    printf '%s\n' "$found" | sed "s|\$|  <- $what|"
    status=1
  fi
}

sources() { git ls-files "$@" | grep -E '\.(cpp|h)$'; }
program=$( (sources tirvane filework resources platform companion; sources host |
  grep -E '^host/[^/]+$') )
gui=$(sources host/gui)
dos=$(sources host/dos)
posix='^#include <(unistd|fcntl|dirent|signal|termios|pwd|grp|poll|sys/[a-z_]+)\.h>'

# shellcheck disable=SC2086
cross "a POSIX header outside host/dos" "$posix" $program $gui
# shellcheck disable=SC2086
cross "a Qt header outside host/gui" '^#include <Q' $program $dos
# shellcheck disable=SC2086
cross "host/dos's own header in host/gui" '^#include "host/dos/' $gui
# shellcheck disable=SC2086
cross "host/gui's header outside it" '^#include "host/gui/' $program $dos
# shellcheck disable=SC2086
cross "host/dos/windowed.h outside host/gui and host/dos" '^#include "host/dos/windowed\.h"' $program
exit $status
