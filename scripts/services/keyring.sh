# Sourced by scripts/test-session inside dbus-run-session: starts a GNOME Keyring daemon with
# only its Secret Service component on the private session bus, in a throwaway home, so the
# credential tests write into a real keyring without touching the user's own.
#
# The daemon is unlocked with an empty password (one empty line on standard input; with no
# line at all it creates no keyring). That creates the "login" collection on first start, and
# the "default" alias is pointed at it, so a store through libsecret (which writes to the
# default collection) lands there unlocked.
#
# Exports:
#   GNOME_KEYRING_CONTROL       the daemon's control folder (what the daemon itself reports)
#   STAPELMAUS_KEYRING_HOME     the throwaway home whose data folder holds the keyrings
#   STAPELMAUS_KEYRING_PID      the daemon's process id (stopped, and the throwaway home
#                               removed, when the session ends)
#   STAPELMAUS_KEYRING_READY    "1" when the default collection answered unlocked
#
# A daemon that does not come up leaves STAPELMAUS_KEYRING_READY unset and says so; the
# keychain tests then fail with that hint, the other tests still run.

stapelmaus_keyring_start() {
    local home out
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        echo "keyring: no D-Bus session bus; run inside dbus-run-session" >&2
        return 1
    fi
    command -v gnome-keyring-daemon >/dev/null || {
        echo "keyring: gnome-keyring-daemon is not installed" >&2
        return 1
    }
    home=$(mktemp -d "${TMPDIR:-/tmp}/stapelmaus-keyring.XXXXXX") || return 1
    stapelmaus_keyring_home=$home
    mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
    chmod 0700 "$home" "$home/runtime"

    # The daemon keeps its keyrings under XDG_DATA_HOME/keyrings and its control socket
    # under XDG_RUNTIME_DIR; both point into the throwaway home for the daemon only.
    out=$(printf '\n' | HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
        gnome-keyring-daemon --daemonize --unlock --components=secrets 2>"$home/daemon.log") || {
        echo "keyring: gnome-keyring-daemon did not start:" >&2
        cat "$home/daemon.log" >&2
        return 1
    }
    # The daemon prints its environment as NAME=value lines; take only the names we expect.
    local line
    while IFS= read -r line; do
        case $line in
        GNOME_KEYRING_CONTROL=*) export GNOME_KEYRING_CONTROL="${line#*=}" ;;
        SSH_AUTH_SOCK=*) ;;
        esac
    done <<<"$out"
    export STAPELMAUS_KEYRING_HOME=$home
    STAPELMAUS_KEYRING_PID=$(busctl --user status org.freedesktop.secrets 2>/dev/null |
        sed -n 's/^PID=//p' || true)
    export STAPELMAUS_KEYRING_PID

    # Wait until the service owns its name, then make sure "login" is the default collection
    # and unlocked: a throwaway store and lookup through libsecret proves both.
    local i
    for i in $(seq 1 50); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q 'boolean true'; then
            break
        fi
        sleep 0.1
    done
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.SetAlias string:default \
        objectpath:/org/freedesktop/secrets/collection/login >/dev/null 2>&1 || true
    if printf 'probe' | secret-tool store --label='Stapelmaus keyring probe' stapelmaus probe \
        2>>"$home/daemon.log" &&
        [ "$(secret-tool lookup stapelmaus probe 2>>"$home/daemon.log")" = probe ]; then
        secret-tool clear stapelmaus probe 2>/dev/null || true
        export STAPELMAUS_KEYRING_READY=1
    else
        echo "keyring: the default collection is not usable:" >&2
        cat "$home/daemon.log" >&2
        return 1
    fi
}

# Ends the daemon before its folder goes: it would otherwise still write its keyrings there
# until the D-Bus session ends, and a run leaves nothing behind in /tmp.
stapelmaus_keyring_stop() {
    local i
    if [ -n "${STAPELMAUS_KEYRING_PID:-}" ]; then
        kill "$STAPELMAUS_KEYRING_PID" 2>/dev/null || true
        for i in $(seq 1 50); do
            kill -0 "$STAPELMAUS_KEYRING_PID" 2>/dev/null || break
            sleep 0.1
        done
    fi
    if [ -n "${stapelmaus_keyring_home:-}" ]; then
        rm -rf "$stapelmaus_keyring_home"
    fi
}

stapelmaus_keyring_start || echo "keyring: not started; keychain tests will fail" >&2
# Keep whatever exit handler an earlier service script set.
stapelmaus_keyring_previous_trap=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
# shellcheck disable=SC2064
trap "stapelmaus_keyring_stop; ${stapelmaus_keyring_previous_trap}" EXIT
