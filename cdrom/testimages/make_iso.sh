#!/bin/sh
# Makes the ISO 9660 test image with xorriso: files and folders in the root and nested,
# names of 8.3 form and longer ones, a folder that needs several directory sectors, and the
# copyright, abstract and bibliographic files set.
# Usage: make_iso.sh OUT_DIR   (writes OUT_DIR/sample.iso; exit 77 when xorriso is missing,
# else xorriso's status and message when it fails; run_xorriso.sh runs it)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
tree="$out/sample.tree"
rm -rf "$tree"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/DATA/SUB" "$tree/DATA/LONGDIRECTORYNAME" "$tree/MANY"
printf 'Vault Seeker test disc\r\n' > "$tree/README.TXT"
printf 'a name longer than 8.3\r\n' > "$tree/LONGFILENAME.TXT"
printf 'lower case on disk\r\n' > "$tree/lower.txt"
printf 'no extension\r\n' > "$tree/NOEXT"
printf 'copyright\r\n' > "$tree/LEGAL.TXT"
printf 'abstract\r\n' > "$tree/ABSTRACT.TXT"
printf 'bibliography\r\n' > "$tree/BIBLIO.TXT"
printf 'file in DATA\r\n' > "$tree/DATA/FILE.DAT"
printf 'two levels down\r\n' > "$tree/DATA/SUB/DEEP.BIN"
printf 'inside a long folder name\r\n' > "$tree/DATA/LONGDIRECTORYNAME/INNER.TXT"
i=0
while [ $i -lt 100 ]; do
    n=$(printf '%03d' $i)
    printf 'file %s\r\n' "$n" > "$tree/MANY/F$n.TXT"
    i=$((i + 1))
done
rm -f "$out/sample.iso"
sh "$here/run_xorriso.sh" -as mkisofs -quiet -l -V VSTEST -copyright LEGAL.TXT -abstract ABSTRACT.TXT \
    -biblio BIBLIO.TXT -o "$out/sample.iso" "$tree"
