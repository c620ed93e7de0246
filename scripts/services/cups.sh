# Sourced by scripts/test-session: starts a private CUPS scheduler for the tests, with its
# own configuration folder and a local socket, so the machine's print setup stays untouched.
# Two queues write what they print into files: a label queue built from CUPS's Zebra ZPL sample
# driver and an A4 queue whose filter keeps PDF. The label queue is the default destination.
#
# Exports:
#   CUPS_SERVER                   the scheduler's socket; lp, lpstat and libcups follow it
#   STAPELMAUS_CUPS_DIR           the scheduler's folder (configuration, spool with every job's
#                                 document as it was sent, logs)
#   STAPELMAUS_CUPS_PID           the scheduler's process id (stopped, and its folder removed,
#                                 when the session ends)
#   STAPELMAUS_CUPS_LABEL_QUEUE   the label queue (Zebra ZPL), the default destination
#   STAPELMAUS_CUPS_LABEL_OUTPUT  the file the label queue writes each job into
#   STAPELMAUS_CUPS_PDF_QUEUE     the A4 queue
#   STAPELMAUS_CUPS_PDF_OUTPUT    the file the A4 queue writes each job into (a PDF)
#
# A scheduler that does not come up leaves the variables unset and says so; the printing
# tests then fail with that hint, the other tests still run.

stapelmaus_cups_start() {
    local dir socket label_queue pdf_queue label_out pdf_out zebra i
    dir=$(mktemp -d "${TMPDIR:-/tmp}/stapelmaus-cups.XXXXXX") || return 1
    stapelmaus_cups_dir=$dir
    # Filters run as the scheduler's unprivileged user and must reach the spool below.
    chmod 0755 "$dir"
    mkdir -p "$dir/etc/ppd" "$dir/spool" "$dir/cache" "$dir/state" "$dir/tmp" "$dir/log" "$dir/out"
    chmod 0777 "$dir/out"
    chmod 1777 "$dir/tmp"
    socket=$dir/cups.sock
    label_queue=stapelmaus-label
    pdf_queue=stapelmaus-a4
    label_out=$dir/out/label.out
    pdf_out=$dir/out/a4.pdf

    local group
    group=$(id -gn)
    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
SystemGroup $group
FileDevice Yes
EOF
    cat >"$dir/etc/cupsd.conf" <<EOF
Listen $socket
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    /usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        >"$dir/log/cupsd.out" 2>&1 &
    STAPELMAUS_CUPS_PID=$!
    export CUPS_SERVER=$socket

    for i in $(seq 1 100); do
        [ -S "$socket" ] && /usr/bin/lpstat -r >/dev/null 2>&1 && break
        sleep 0.1
    done
    /usr/bin/lpstat -r >/dev/null 2>&1 || return 1

    zebra=$(/usr/sbin/lpinfo -m 2>/dev/null | awk '/[Zz]ebra ZPL/ {print $1; exit}')
    [ -n "$zebra" ] || zebra=drv:///sample.drv/zebra.ppd
    /usr/sbin/lpadmin -p "$label_queue" -E -v "file://$label_out" -m "$zebra" \
        >>"$dir/log/lpadmin.out" 2>&1 || return 1
    /usr/sbin/lpadmin -p "$pdf_queue" -E -v "file://$pdf_out" \
        -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd \
        -o PageSize=A4 >>"$dir/log/lpadmin.out" 2>&1 || return 1
    /usr/sbin/lpadmin -d "$label_queue" >>"$dir/log/lpadmin.out" 2>&1 || return 1

    export STAPELMAUS_CUPS_DIR=$dir STAPELMAUS_CUPS_PID
    export STAPELMAUS_CUPS_LABEL_QUEUE=$label_queue STAPELMAUS_CUPS_LABEL_OUTPUT=$label_out
    export STAPELMAUS_CUPS_PDF_QUEUE=$pdf_queue STAPELMAUS_CUPS_PDF_OUTPUT=$pdf_out
}

# Stops the scheduler and removes its folder: the spool keeps every printed job, and a run
# leaves nothing behind in /tmp.
stapelmaus_cups_stop() {
    if [ -n "${STAPELMAUS_CUPS_PID:-}" ]; then
        kill "$STAPELMAUS_CUPS_PID" 2>/dev/null || true
        wait "$STAPELMAUS_CUPS_PID" 2>/dev/null || true
    fi
    if [ -n "${stapelmaus_cups_dir:-}" ]; then
        rm -rf "$stapelmaus_cups_dir"
    fi
}

if ! stapelmaus_cups_start; then
    echo "cups.sh: the private CUPS scheduler did not start; printing tests will fail" >&2
    stapelmaus_cups_stop
    unset CUPS_SERVER STAPELMAUS_CUPS_PID
fi
# Keep whatever exit handler an earlier service script set.
stapelmaus_cups_previous_trap=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
# shellcheck disable=SC2064
trap "stapelmaus_cups_stop; ${stapelmaus_cups_previous_trap}" EXIT
