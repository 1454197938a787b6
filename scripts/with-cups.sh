#!/usr/bin/env bash
# with-cups.sh [--no-printer] [--] <command...>
# Runs a command against a private CUPS server and tears it down afterwards.
#
# The server runs unprivileged (as the calling user, or as "lp" when called as root), with its
# own configuration, spool, logs and a domain socket in a temporary folder; nothing of the
# system's CUPS is touched. Unless --no-printer is given it has one queue, the default, that
# turns every job into a PDF file: the queue's PPD describes a US Letter / A4 printer at 600 dpi
# with quarter-inch hardware margins, and its backend stores the job's PDF untouched.
#
# The command sees:
#   CUPS_SERVER            the server's socket (libcups and Qt PrintSupport use it)
#   QUORBEL_PRINTER        the queue's name (empty with --no-printer)
#   QUORBEL_PRINT_OUTPUT   the folder where finished jobs appear as job-<id>.pdf, with the job
#                          title beside it in job-<id>.title
#
# The distribution's cups-pdf backend cannot serve here: it insists on running as root and
# writes where the system-wide /etc/cups/cups-pdf.conf says.
set -euo pipefail
printer=quorbel-pdf
while [[ $# -gt 0 ]]; do
    case $1 in
        --no-printer) printer=""; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[[ $# -gt 0 ]] || { echo "usage: with-cups.sh [--no-printer] [--] command..." >&2; exit 2; }
for tool in cupsd lpadmin lpstat; do
    command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] \
        || { echo "with-cups.sh: $tool is missing (install the cups packages)" >&2; exit 1; }
done
PATH=$PATH:/usr/sbin

cups_lib=/usr/lib/cups
tmp=$(mktemp -d /tmp/quorbel-cups.XXXXXX)
cupsd_pid=""
cleanup() {
    if [[ -n $cupsd_pid ]]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$tmp"/{etc/ppd,spool/tmp,cache,state,log,bin/backend,out}
for part in daemon filter cgi-bin notifier monitor driver; do
    [[ -e $cups_lib/$part ]] && ln -s "$cups_lib/$part" "$tmp/bin/$part"
done

# Root would make cupsd hand jobs to the "lp" account anyway; run the whole server as that
# account instead, so that it never holds root rights.
run_as=()
if [[ $(id -u) -eq 0 ]]; then
    run_as=(setpriv --reuid=lp --regid=lp --clear-groups --)
    server_user=lp
else
    server_user=$(id -un)
fi
server_group=$(id -gn "$server_user")

socket=$tmp/cups.sock
cat >"$tmp/etc/cups-files.conf" <<EOF
ServerRoot $tmp/etc
RequestRoot $tmp/spool
TempDir $tmp/spool/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ServerBin $tmp/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $tmp/log/access_log
ErrorLog $tmp/log/error_log
PageLog $tmp/log/page_log
Printcap $tmp/state/printcap
SystemGroup $server_group
User $server_user
Group $server_group
FileDevice No
EOF

cat >"$tmp/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $socket
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF

# The backend: reads the job (a file argument or standard input) and moves it into the
# folder named by the device URI, "quorbel-pdf:<folder>", atomically, so that a waiting test
# never sees half a file.
cat >"$tmp/bin/backend/quorbel-pdf" <<'EOF'
#!/bin/sh
# CUPS calls a backend without arguments to list the devices it offers; this one offers none.
[ $# -eq 0 ] && exit 0
if [ $# -lt 5 ] || [ $# -gt 6 ]; then
    echo "ERROR: usage: quorbel-pdf job-id user title copies options [file]" >&2
    exit 1
fi
job=$1
title=$3
dir=${DEVICE_URI#quorbel-pdf:}
case $job in *[!0-9]*|'') echo "ERROR: bad job id" >&2; exit 1 ;; esac
[ -d "$dir" ] || { echo "ERROR: no output folder $dir" >&2; exit 1; }
part="$dir/.job-$job.part"
if [ $# -eq 6 ]; then cat -- "$6" >"$part"; else cat >"$part"; fi || exit 1
printf '%s\n' "$title" >"$dir/job-$job.title"
mv -f -- "$part" "$dir/job-$job.pdf"
echo "INFO: stored job $job" >&2
exit 0
EOF

# The PPD: US Letter by default, with A4 on offer; the imageable areas leave a quarter inch
# on every side. The job's own PDF goes to the backend as it is, with no filter between.
cat >"$tmp/quorbel-pdf.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QBPDF.PPD"
*Manufacturer: "Quorbel"
*Product: "(Quorbel test PDF printer)"
*ModelName: "Quorbel test PDF printer"
*ShortNickName: "Quorbel test PDF printer"
*NickName: "Quorbel test PDF printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "10"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 18 594 774"
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 600dpi/600 dpi: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution
EOF

chmod 0755 "$tmp/bin" "$tmp/bin/backend" "$tmp/bin/backend/quorbel-pdf"
if [[ ${#run_as[@]} -gt 0 ]]; then
    chown -R "$server_user:$server_group" "$tmp"
    chown -h root:root "$tmp"/bin/* "$tmp/bin/backend/quorbel-pdf"
fi

"${run_as[@]}" cupsd -f -c "$tmp/etc/cupsd.conf" -s "$tmp/etc/cups-files.conf" \
    >"$tmp/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER=$socket
for _ in $(seq 1 200); do
    [[ -S $socket ]] && lpstat -r 2>/dev/null | grep -q 'is running' && break
    kill -0 "$cupsd_pid" 2>/dev/null || break
    sleep 0.05
done
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    echo "with-cups.sh: the private CUPS server did not start" >&2
    cat "$tmp/log/cupsd.out" "$tmp/log/error_log" 2>/dev/null >&2 || true
    exit 1
fi

export QUORBEL_PRINTER=$printer
export QUORBEL_PRINT_OUTPUT=$tmp/out
if [[ -n $printer ]]; then
    # lpadmin warns that PPD drivers are deprecated; keep its chatter out of test output.
    if ! lpadmin -p "$printer" -E -v "quorbel-pdf:$tmp/out" -P "$tmp/quorbel-pdf.ppd" \
            -D "Quorbel test PDF printer" >"$tmp/log/lpadmin.out" 2>&1 \
        || ! lpadmin -d "$printer" >>"$tmp/log/lpadmin.out" 2>&1; then
        echo "with-cups.sh: could not create the printer queue" >&2
        cat "$tmp/log/lpadmin.out" "$tmp/log/error_log" 2>/dev/null >&2 || true
        exit 1
    fi
fi

set +e
"$@"
status=$?
set -e
if [[ $status -ne 0 && -s $tmp/log/error_log ]]; then
    echo "--- CUPS error log" >&2
    cat "$tmp/log/error_log" >&2
fi
exit $status
