#!/usr/bin/env bash
# The leftover check of scripts/test and scripts/test-session: what a run leaves fails it, what
# other programs make beside it never does, and a machine where nothing was there before is no
# exception. Runs the real scripts against a temporary folder and a home of the test's own.
# Usage: tests/scripts/leftovers-test.sh   (from anywhere; exits non-zero on a failure)
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d "${TMPDIR:-/tmp}/stapelmaus-leftovers-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "leftovers-test: $*" >&2
  failures=$((failures + 1))
}

# Runs the given commands as scripts/test runs: with the check set up first, the machine's
# temporary folder and home being the test's. Sets status and said (what it wrote to stderr).
run() {
  status=0
  said=$(TMPDIR=$work/tmp HOME=$work/home bash -c \
    'set -euo pipefail; source scripts/leftovers.sh; stapelmaus_leftovers_begin; '"$1" 2>&1 \
    >/dev/null) || status=$?
}

reset() {
  rm -rf "${work:?}/tmp" "${work:?}/home"
  mkdir -p "$work/tmp" "$work/home"
}

# name | commands of the run | status expected | a name its message must hold | what must stay
# (in the test's folder) as another program made it; "" for none
# shellcheck disable=SC2016 # the commands expand in the run
cases=(
  'a clean run on a clean machine|true|0||'
  'a folder the run left|mkdir "$TMPDIR/stapelmaus-home.left"|1|stapelmaus-home.left|'
  'a file the run left|touch "$TMPDIR/notes.txt"|1|notes.txt|'
  'a failing run keeps its status|exit 3|3||'
  'a failing run that left a file|touch "$TMPDIR/core"; exit 3|3|core|'
  'another program in /tmp|mkdir "${TMPDIR%/*}/stapelmaus-home.x"|0||tmp/stapelmaus-home.x'
  'another program in the home|mkdir -p "$HOME/.config/Stapelmaus"|0||home/.config/Stapelmaus'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name commands expected named stays <<<"$entry"
  reset
  run "$commands"
  [ "$status" -eq "$expected" ] || fail "$name: status $status, expected $expected ($said)"
  if [ -n "$named" ]; then
    grep -q "$named" <<<"$said" || fail "$name: the message does not name $named: $said"
  elif [ -n "$said" ]; then
    fail "$name: unexpected message: $said"
  fi
  if [ -n "$stays" ] && [ ! -d "$work/$stays" ]; then
    fail "$name: the check removed what another program made"
  fi
  # The run's own folder goes in every case.
  left=$(find "$work/tmp" -mindepth 1 -maxdepth 1 -name 'stapelmaus-run.*')
  [ -z "$left" ] || fail "$name: the run's folder stayed: $left"
done

# A test session fails when something it started left a folder of the application in the home
# it gave it, and passes when nothing did. Its tests here are one-line CTest entries.
session() {
  local build=$work/build-$1
  mkdir -p "$build"
  printf 'add_test(%s "/bin/sh" "-c" "%s")\n' "$1" "$2" >"$build/CTestTestfile.cmake"
  status=0
  said=$(TMPDIR=$work/tmp HOME=$work/home dbus-run-session -- bash scripts/test-session \
    "$build" 2>&1) || status=$?
}
reset
# shellcheck disable=SC2016 # the commands expand in the test
session clean 'mkdir -p \"$XDG_CONFIG_HOME/other\" && touch \"$HOME/notes\"'
[ "$status" -eq 0 ] || fail "a clean session failed ($status): $said"
# shellcheck disable=SC2016
session leaves 'mkdir -p \"$XDG_DATA_HOME/Stapelmaus/journal\"'
[ "$status" -ne 0 ] || fail "a session whose test left a folder in its home passed"
grep -q 'share/Stapelmaus/journal' <<<"$said" || fail "the session did not name the folder: $said"
session failing 'exit 1'
[ "$status" -ne 0 ] || fail "a session with a failing test passed"
left=$(find "$work/tmp" "$work/home" -mindepth 1)
[ -z "$left" ] || fail "the sessions left: $left"

if [ "$failures" -ne 0 ]; then
  echo "leftovers-test: $failures failed" >&2
  exit 1
fi
echo "leftovers-test: passed"
