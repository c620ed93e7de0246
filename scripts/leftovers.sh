# shellcheck shell=bash
# Sourced by scripts/test and scripts/test-session: what a run leaves behind, counted only where
# nothing but the run itself writes. Other programs create and remove files in /tmp and in the
# home all the time (another checkout's tests, the application a developer has open); a check
# that compared those folders before and after would fail on them, and on a machine where
# nothing was there before it would have nothing to compare with.
#
# So a run makes one temporary folder of its own, points TMPDIR at it for everything it starts,
# and gives its programs homes of their own inside it. Whatever is left in that folder at the
# end, and any folder of the application ("Stapelmaus*") in those homes, is the run's.

# Folders of the run's own outside its temporary folder (a compiler cache): removed at its end.
stapelmaus_scratch_dirs=()

# Makes the run's temporary folder under the current one and exports it as TMPDIR. When the
# shell exits, the folder must be empty: what is left is named, fails the run, and is removed.
# The print scheduler's filters run as another user and must reach their folder inside.
stapelmaus_leftovers_begin() {
  TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/stapelmaus-run.XXXXXX")
  chmod 0755 "$TMPDIR"
  export TMPDIR
  stapelmaus_run_dir=$TMPDIR
  trap stapelmaus_leftovers_end EXIT
}

stapelmaus_leftovers_end() {
  local status=$? left
  if [ ${#stapelmaus_scratch_dirs[@]} -gt 0 ]; then rm -rf "${stapelmaus_scratch_dirs[@]}"; fi
  left=$(find "$stapelmaus_run_dir" -mindepth 1 -maxdepth 1 | sort)
  if [ -n "$left" ]; then
    echo "test: the run left these in its temporary folder:" >&2
    echo "$left" >&2
    [ "$status" -ne 0 ] || status=1
  fi
  rm -rf "$stapelmaus_run_dir"
  exit "$status"
}

# Prints the application's folders, and what they hold, in the XDG folders of the given home
# (laid out as scripts/test-session lays out its own); nothing when there are none.
stapelmaus_home_leftovers() {
  local home=$1 base
  for base in "$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache"; do
    [ -d "$base" ] || continue
    find "$base" -mindepth 1 -maxdepth 1 -name 'Stapelmaus*' -exec find {} + 2>/dev/null
  done | sort
}
