#!/usr/bin/env bash
# The host program end to end, as a person meets it: screenshots of its windows, and real key
# presses sent through the X server. Run by CTest under the display and Wine prefix of ./tqv test.
#   host_e2e.sh BIN_FOLDER [VIEWER_DLL CONTROLS_DLL]     (TQV32.dll VXCTL32.dll, or the 64-bit pair)
set -uo pipefail

bin=${1:?usage: host_e2e.sh BIN_FOLDER [VIEWER_DLL CONTROLS_DLL]}
viewer_dll=${2:-TQV32.dll}
controls_dll=${3:-VXCTL32.dll}
[ -n "${DISPLAY:-}" ] || { echo "host_e2e: needs an X display (run it through ./tqv test)"; exit 1; }
[ -n "${WINEPREFIX:-}" ] || { echo "host_e2e: needs WINEPREFIX (run it through ./tqv test)"; exit 1; }
# The Wine loader for the programs of this build (CTest gives the 64-bit one in the 64-bit build).
wine=${WINE:-wine}
for tool in "$wine" winepath convert compare import xdotool; do
    command -v $tool >/dev/null || { echo "host_e2e: $tool is missing"; exit 1; }
done

# The host with the two DLLs in a folder of its own, so the settings file it leaves is its own.
work=$(mktemp -d "${TMPDIR:-/tmp}/tqvhost_e2e.XXXXXX")
host_pid=""
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cp "$bin/tqvhost.exe" "$bin/$viewer_dll" "$bin/$controls_dll" "$work/" || exit 1
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
win() { winepath -w "$1" 2>/dev/null; }
# Every Wine start is bounded, so a window that never closes cannot hang the run.
bounded=(timeout -k 5 40 "$wine" "$work/tqvhost.exe")
host() { "${bounded[@]}" "$@"; }

# What a picture of a viewer shows, read from its grey levels. The client area is found from the
# frame around it: below the caption, the top outline of the vertical scroll bar is the client's first
# row and the bar's left edge its right side; the horizontal bar's outline is below its last row.
# A text row is a run of client rows holding dark pixels.
#   client LEFT TOP WIDTH HEIGHT
#   band TOP BOTTOM INKLEFT INKRIGHT     (one per text row, top to bottom; client coordinates)
analyse() {
    convert "$1" -colorspace Gray -depth 8 -compress none pgm:- | awk '
        { for (i = 1; i <= NF; ++i) v[n++] = $i }
        function at(x, y) { return v[4 + y * w + x] }
        END {
            w = v[1]; h = v[2]
            caption = -1
            for (y = 0; y < h / 3; ++y) if (at(w - 70, y) < 200) caption = y
            bar = w - 13
            for (top = caption + 1; top < h && at(bar, top) >= 200; ++top) ;
            for (right = bar; right > 0 && at(right, top) < 255; --right) ;
            left = 0
            for (x = 0; x < 6; ++x) if (at(x, top + 1) < 255) left = x + 1
            for (bottom = top + 1; bottom < h && at(right - 3, bottom) >= 200; ++bottom) ;
            --bottom
            if (caption < 0 || top >= h || bottom <= top) { print "client 0 0 0 0"; exit }
            print "client", left, top, right - left + 1, bottom - top + 1
            inBand = 0
            for (y = top; y <= bottom; ++y) {
                first = -1; last = -1
                for (x = left; x <= right; ++x)
                    if (at(x, y) < 128) { if (first < 0) first = x; last = x }
                if (first >= 0) {
                    if (!inBand) { bandTop = y; inkLeft = first; inkRight = last; inBand = 1 }
                    if (first < inkLeft) inkLeft = first
                    if (last > inkRight) inkRight = last
                } else if (inBand) {
                    print "band", bandTop - top, y - 1 - top, inkLeft - left, inkRight - left; inBand = 0
                }
            }
            if (inBand) print "band", bandTop - top, bottom - top, inkLeft - left, inkRight - left
        }'
}

# Text rows that begin at the top left of the client area and follow each other at one pitch.
check_rows_from_top() {
    local what=$1 report=$2 least=$3
    local bands pitch
    bands=$(grep -c '^band' <<<"$report")
    [ "$bands" -ge "$least" ] || { fail "$what: $bands text rows, expected at least $least"; return; }
    read -r _ first _ left _ < <(grep -m1 '^band' <<<"$report")
    [ "$first" -le 3 ] || fail "$what: the first text row starts $first pixels below the client top"
    # Rows are drawn a few pixels in from the left edge.
    [ "$left" -le 6 ] || fail "$what: the first text row starts $left pixels right of the client edge"
    pitch=$(awk '/^band/ { if (n++) { d = $2 - prev; if (p == "") p = d; else if (d != p) p = "uneven" } prev = $2 }
                 END { print p }' <<<"$report")
    [ "$pitch" != "uneven" ] && [ "$pitch" -gt 0 ] || fail "$what: text rows are not evenly spaced"
}

client_of() { grep '^client' <<<"$1" | cut -d' ' -f2-; }
widths_of() { awk '/^band/ { printf "%s ", $5 - $4 + 1 }' <<<"$1"; }

# (a) A file viewer's screenshot shows the file's lines from the top of its client area.
for i in $(seq 0 39); do printf 'Line %03d of the file\r\n' "$i"; done >lines.txt
if host --shot "$(win "$work/a.bmp")" "$(win "$work/lines.txt")" && [ -s a.bmp ]; then
    report=$(analyse a.bmp)
    read -r _ _ cw ch <<<"$(client_of "$report")"
    [ "$cw" -gt 300 ] && [ "$ch" -gt 60 ] || fail "file shot: no client area found ($cw x $ch)"
    check_rows_from_top "file shot" "$report" 4
else
    fail "file shot: tqvhost --shot did not save a screenshot"
fi

# (b) The comment of a zip file, found through its end-of-central-directory record: its window is
# titled "Zip File Comment" and shows the comment's bytes exactly as a viewer shows them in a file.
comment=$'Archive comment, first line\r\nits second line\r\nand a third\r\n'
printf '%s' "$comment" >comment.txt
# A stored archive of one file, then its comment (59 bytes, the last field of the record).
printf '\x50\x4b\x03\x04\x14\x00\x00\x00\x00\x00\x77\x41\x9f\x5d\x5c\xb9\x89\xbe\x18\x00\x00\x00\x18\x00\x00\x00\x0a\x00\x00\x00\x69\x6e\x73\x69\x64\x65\x2e\x74\x78\x74\x74\x65\x78\x74\x20\x69\x6e\x73\x69\x64\x65\x20\x74\x68\x65\x20\x61\x72\x63\x68\x69\x76\x65\x0a\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x00\x00\x77\x41\x9f\x5d\x5c\xb9\x89\xbe\x18\x00\x00\x00\x18\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x69\x6e\x73\x69\x64\x65\x2e\x74\x78\x74\x50\x4b\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x38\x00\x00\x00\x40\x00\x00\x00\x3b\x00' >archive.zip
printf '%s' "$comment" >>archive.zip
[ "$(stat -c %s archive.zip)" -eq 201 ] || fail "the test archive was not written whole"
if host --shot "$(win "$work/c.bmp")" --comment "$(win "$work/archive.zip")" && [ -s c.bmp ] &&
   host --shot "$(win "$work/f.bmp")" "$(win "$work/comment.txt")" && [ -s f.bmp ]; then
    creport=$(analyse c.bmp)
    freport=$(analyse f.bmp)
    check_rows_from_top "comment shot" "$creport" 3
    [ "$(grep -c '^band' <<<"$creport")" -eq 3 ] || fail "comment shot: not the comment's three lines"
    read -r cl ct cw ch <<<"$(client_of "$creport")"
    read -r fl ft fw fh <<<"$(client_of "$freport")"
    [ "$cw" -eq "$fw" ] || fail "comment window and file viewer differ in client width ($cw, $fw)"
    # The comment window has no menu bar, so its client area is the taller; compare the part both have.
    height=$((ch < fh ? ch : fh))
    convert c.bmp -crop "${cw}x${height}+${cl}+${ct}" +repage c_client.png
    convert f.bmp -crop "${fw}x${height}+${fl}+${ft}" +repage f_client.png
    differ=$(compare -metric AE c_client.png f_client.png null: 2>&1)
    [ "$differ" = "0" ] || fail "the comment window shows other text than the comment ($differ pixels differ)"
else
    fail "comment shot: tqvhost --shot --comment or the file shot did not save a screenshot"
fi

# (c) A UTF-8 file of Latin, Greek, Cyrillic and CJK lines shows its characters: the same pixels as
# the same text in UTF-16 LE with its mark, and a row per line from the top.
printf 'Latin\tcaf\xc3\xa9\nGreek\t\xce\xb1\xce\xb2\xce\xb3\xce\xb4\nCyrillic\t\xd0\xb0\xd0\xb1\xd0\xb2\nCJK\t\xe6\xbc\xa2\xe5\xad\x97\xe6\x96\x87\n' >utf8.txt
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE utf8.txt; } >utf16.txt
if host --shot "$(win "$work/u8.bmp")" "$(win "$work/utf8.txt")" && [ -s u8.bmp ] &&
   host --shot "$(win "$work/u16.bmp")" "$(win "$work/utf16.txt")" && [ -s u16.bmp ]; then
    ureport=$(analyse u8.bmp)
    # The faces of the scripts reach above and below their rows unevenly: rows are counted, not paced.
    [ "$(grep -c '^band' <<<"$ureport")" -eq 4 ] || fail "UTF-8 shot: not the file's four lines"
    read -r _ first _ left _ < <(grep -m1 '^band' <<<"$ureport")
    [ "${first:-99}" -le 3 ] && [ "${left:-99}" -le 6 ] || fail "UTF-8 shot: the text does not start at the top left"
    read -r ul ut uw uh <<<"$(client_of "$ureport")"
    convert u8.bmp -crop "${uw}x${uh}+${ul}+${ut}" +repage u8_client.png
    convert u16.bmp -crop "${uw}x${uh}+${ul}+${ut}" +repage u16_client.png
    differ=$(compare -metric AE u8_client.png u16_client.png null: 2>&1)
    [ "$differ" = "0" ] || fail "the UTF-8 and UTF-16 files of one text look different ($differ pixels differ)"
else
    fail "UTF-8 shot: tqvhost --shot did not save the screenshots"
fi

# Waits for a window whose whole title is given; prints its X id.
find_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
shot_of() { import -window "$1" "$2" 2>/dev/null; }
host_alive() { kill -0 "$host_pid" 2>/dev/null; }
# Waits until the host has ended on its own; its exit status is the caller's to read.
wait_host_end() {
    for _ in $(seq 100); do
        host_alive || return 0
        sleep 0.1
    done
    return 1
}
# Real key presses (XTEST) go to the X focus: it is put on the window first and checked, so that
# keys meant for a viewer never reach another program's window.
keys() {
    local window=$1
    shift
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
    if [ "$(xdotool getwindowfocus 2>/dev/null)" != "$window" ]; then
        fail "the keyboard focus could not be put on window $window for: $*"
        return 1
    fi
    xdotool key --clearmodifiers "$@"
    sleep 0.7
}
# The real mouse on a window, at a point of its picture (as shot_of takes it): xdotool commands
# after the move, e.g. click 5 (the wheel toward the reader).
mouse() {
    local window=$1 x=$2 y=$3
    shift 3
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool mousemove --window "$window" "$x" "$y" "$@"
    sleep 0.7
}
# Pixels of a picture's client area (LEFT TOP WIDTH HEIGHT) in a colour, not a grey: what the
# selection's highlight paints.
coloured_pixels() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -fx 'abs(r-b) > 0.2 || abs(g-b) > 0.2 ? 1 : 0' -format '%[fx:round(mean * w * h)]' info: 2>/dev/null
}
window_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }
# Alt+F4, pressed again (at most three times) while the window is still there: under load a press
# that comes as the window is being activated can be lost.
close_with_alt_f4() {
    for _ in 1 2 3; do
        keys "$1" alt+F4 || return 1
        for _ in $(seq 30); do
            window_gone "$1" && return 0
            sleep 0.1
        done
    done
    return 1
}

# The comment window, live: found by its title, shown whole, closed with Alt+F4, after which the
# host ends by itself.
"${bounded[@]}" --comment "$(win "$work/archive.zip")" &
host_pid=$!
if id=$(find_window "Zip File Comment"); then
    sleep 0.5
    close_with_alt_f4 "$id" || fail "Alt+F4 did not close the comment window"
    wait_host_end || fail "the host did not end when its only window, the comment, was closed"
else
    fail "no window titled \"Zip File Comment\""
fi
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
host_pid=""

# (c) Real keys. A file whose line i holds i + 1 narrow letters, so a row's ink width tells which
# line it is, and whose last line is far wider than any other.
{
    for i in $(seq 1 59); do printf 'l%.0s' $(seq "$i"); printf '\r\n'; done
    printf '#%.0s' $(seq 40); printf '\r\n'
} >keys.txt
printf 'a small second file\r\n' >small.txt

"${bounded[@]}" "$(win "$work/small.txt")" "$(win "$work/keys.txt")" &
host_pid=$!
if small=$(find_window "Morvanet for Win32 - small.txt") && viewer=$(find_window "Morvanet for Win32 - keys.txt"); then
    sleep 0.5
    shot_of "$viewer" k0.png
    start=$(analyse k0.png)
    check_rows_from_top "keys, first page" "$start" 4
    read -r -a w0 <<<"$(widths_of "$start")"
    rows=${#w0[@]}
    for ((i = 1; i < rows; ++i)); do
        [ "${w0[i]}" -gt "${w0[i - 1]}" ] || fail "keys, first page: line $i is not wider than the line above"
    done

    # Page Down: the last whole line of the first page becomes the top line.
    read -r _ _ _ ch <<<"$(client_of "$start")"
    pitch=$(awk '/^band/ { if (n++ == 1) print $2 - prev; prev = $2 }' <<<"$start")
    whole=$((ch / pitch))
    keys "$viewer" Next
    shot_of "$viewer" k1.png
    paged=$(analyse k1.png)
    check_rows_from_top "keys, after Page Down" "$paged" 4
    read -r -a w1 <<<"$(widths_of "$paged")"
    [ "${w1[0]:-0}" -eq "${w0[whole - 1]:-0}" ] ||
        fail "Page Down: the top row is ${w1[0]:-none} wide, the first page's last whole row ${w0[whole - 1]:-none}"

    # End: the wide last line of the file is on the page, as its last text row (the jump to the
    # end of the scale leaves it at the top, with the empty end of the file below).
    keys "$viewer" End
    shot_of "$viewer" k2.png
    ended=$(analyse k2.png)
    read -r -a w2 <<<"$(widths_of "$ended")"
    last=${w2[${#w2[@]} - 1]:-0}
    for w in "${w0[@]}" "${w1[@]}"; do
        [ "$last" -gt "$w" ] || { fail "End: the last row ($last wide) is not the file's wide last line"; break; }
    done

    # Home: exactly the first page again.
    keys "$viewer" Home
    shot_of "$viewer" k3.png
    differ=$(compare -metric AE k0.png k3.png null: 2>&1)
    [ "$differ" = "0" ] || fail "Home: the view differs from the first page ($differ pixels)"

    # The real mouse: a wheel notch toward the reader moves three lines down, one away comes back to
    # the first page; a drag from the first row to the third paints highlighted cells.
    read -r cl ct cw ch <<<"$(client_of "$start")"
    row_y() { echo $((ct + $1 * pitch + pitch / 2)); }
    mouse "$viewer" $((cl + 30)) "$(row_y 1)" click 5
    shot_of "$viewer" m1.png
    read -r -a wm <<<"$(widths_of "$(analyse m1.png)")"
    [ "${wm[0]:-0}" -eq "${w0[3]:-0}" ] ||
        fail "wheel: the top row is ${wm[0]:-none} wide, not the fourth line's ${w0[3]:-none}"
    mouse "$viewer" $((cl + 30)) "$(row_y 1)" click 4
    shot_of "$viewer" m2.png
    differ=$(compare -metric AE k0.png m2.png null: 2>&1)
    [ "$differ" = "0" ] || fail "wheel: a notch back does not show the first page ($differ pixels differ)"
    [ "$(coloured_pixels m2.png "$cl" "$ct" "$cw" "$ch")" = "0" ] || fail "wheel: coloured pixels before any selection"
    mouse "$viewer" $((cl + 4)) "$(row_y 0)" mousedown 1
    mouse "$viewer" $((cl + 12)) "$(row_y 2)" mouseup 1
    shot_of "$viewer" m3.png
    [ "$(coloured_pixels m3.png "$cl" "$ct" "$cw" "$ch")" -gt 0 ] || fail "drag: no highlighted cells after a drag over three rows"

    # Exit from the menu (Alt+S, X) closes this viewer; the host stays for the other one.
    keys "$viewer" alt+s
    keys "$viewer" x
    sleep 0.5
    window_gone "$viewer" || fail "Settings, Exit did not close the viewer"
    host_alive || fail "the host ended while a viewer was still open"

    # Alt+F4 on the last viewer: the host ends by itself, successfully.
    close_with_alt_f4 "$small" || fail "Alt+F4 did not close the last viewer"
    if wait_host_end; then
        wait "$host_pid"
        status=$?
        [ "$status" -eq 0 ] || fail "the host ended with status $status"
    else
        fail "the host did not end when its last viewer was closed"
    fi
else
    fail "the two viewer windows did not appear"
fi
kill "$host_pid" 2>/dev/null
host_pid=""

# (d) A 100 MB file of numbered lines, paged through with real keys: every page shows other lines
# than the one before it, Home the first again. Closing the viewer writes the settings file beside
# the library the host loaded.
seq -f 'Line %09.0f of a large file, with a few words after its number' 1 1700000 | head -c 100000000 >big.txt
rm -f TQ32.INI
"${bounded[@]}" "$(win "$work/big.txt")" &
host_pid=$!
if big=$(find_window "Morvanet for Win32 - big.txt"); then
    sleep 0.5
    shot_of "$big" b0.png
    check_rows_from_top "100 MB, first page" "$(analyse b0.png)" 4
    previous=b0.png
    for step in Next Next End; do
        keys "$big" "$step"
        shot_of "$big" "b_$step.png"
        check_rows_from_top "100 MB, after $step" "$(analyse "b_$step.png")" 1
        differ=$(compare -metric AE "$previous" "b_$step.png" null: 2>&1)
        [ "$differ" != "0" ] || fail "100 MB: $step did not change the page"
        cp "b_$step.png" b_last.png
        previous=b_last.png
    done
    keys "$big" Home
    shot_of "$big" b_home.png
    differ=$(compare -metric AE b0.png b_home.png null: 2>&1)
    [ "$differ" = "0" ] || fail "100 MB: Home does not show the first page again ($differ pixels differ)"
    close_with_alt_f4 "$big" || fail "Alt+F4 did not close the 100 MB viewer"
    wait_host_end || fail "the host did not end when the 100 MB viewer was closed"
    if [ -f TQ32.INI ]; then
        grep -q '^viewerrect=' TQ32.INI && grep -q '^wordwrap=0' TQ32.INI && grep -q '^facename=' TQ32.INI ||
            fail "the settings file beside $viewer_dll lacks its keys: $(tr '\r\n' '  ' <TQ32.INI)"
    else
        fail "closing the viewer wrote no TQ32.INI beside $viewer_dll"
    fi
else
    fail "no viewer window on the 100 MB file"
fi
kill "$host_pid" 2>/dev/null
host_pid=""

if [ "$failures" -eq 0 ]; then
    echo "host_e2e: all checks passed"
    exit 0
fi
echo "host_e2e: $failures check(s) failed"
exit 1
