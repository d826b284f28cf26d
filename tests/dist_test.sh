#!/usr/bin/env bash
# The host developers' package: it unpacks to exactly what its README lists, holds the built DLLs,
# and its sample host shows a file from the unpacked folder, leaving its settings beside the library.
# Run by CTest under the display and Wine prefix of ./tqv test.
#   dist_test.sh CMAKE ZIP BIN_FOLDER VIEWER_DLL CONTROLS_DLL
set -uo pipefail

cmake=${1:?usage: dist_test.sh CMAKE ZIP BIN_FOLDER VIEWER_DLL CONTROLS_DLL}
zip=$2 bin=$3 viewer_dll=$4 controls_dll=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/tqvdist_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

cd "$work" && "$cmake" -E tar xf "$zip" || { echo "FAILED: cannot unpack $zip"; exit 1; }
top=$(basename "$zip" .zip)
[ -d "$top" ] || { echo "FAILED: $zip does not unpack to the folder $top"; exit 1; }
[ "$(ls -A | wc -l)" -eq 1 ] || fail "the zip holds more than its one folder: $(ls -A | tr '\n' ' ')"
cd "$top" || exit 1

# The README's list: the indented lines of its Contents section, each a file name and what it is.
listed=$(tr -d '\r' <README.txt | awk '/^Contents$/ { on = 1; next } on && /^  [^ ]/ { print $1 } on && /^$/ { exit }' | sort)
unpacked=$(find . -type f -printf '%P\n' | sort)
[ -n "$listed" ] || fail "the README lists no files"
[ "$listed" = "$unpacked" ] || fail "the README lists [$(echo $listed)], the zip holds [$(echo $unpacked)]"

for file in "$viewer_dll" "$controls_dll" tqvhost.exe; do
    cmp -s "$file" "$bin/$file" || fail "$file in the zip is not the built one"
done

printf 'Shown from the unpacked package\r\n' >shown.txt
if timeout -k 5 40 "${WINE:-wine}" ./tqvhost.exe --shot "$(winepath -w "$PWD/shot.bmp" 2>/dev/null)" \
    "$(winepath -w "$PWD/shown.txt" 2>/dev/null)" && [ -s shot.bmp ]; then
    [ -f TQ32.INI ] || fail "the sample host left no TQ32.INI beside $viewer_dll"
else
    fail "the sample host in the package did not show a file"
fi

if [ "$failures" -eq 0 ]; then
    echo "dist_test: all checks passed"
    exit 0
fi
echo "dist_test: $failures check(s) failed"
exit 1
