#!/bin/sh
# Every file the programs and tools write goes through platform::writeFileAtomically, which
# checks each write, syncs and renames, so a full disk can never leave a truncated file that
# was reported as saved. This fails when a source file writes a file any other way. Writes
# into memory (a QBuffer, our own appending device) are fine: their bytes then go through the
# helper. A helper process's error output goes to a capped temporary file of its own, which
# is read back and never kept. Usage: check-file-writes.sh <source-root>
set -eu
root=${1:?source root}
cd "$root"
# Ways of writing a file: Qt's save files and file modes, C and C++ streams, creating with
# open(2), picture and printer output straight to a path.
pattern='QSaveFile|ofstream|fopen\(|QFile::copy|setOutputFileName|O_CREAT|\.save\(|QIODevice::(WriteOnly|Append|ReadWrite|Truncate)|QImageWriter [A-Za-z_]+\('
hits=$(grep -rnE "$pattern" --include='*.cpp' --include='*.h' annotation setup platform tools \
    | grep -vE '(painter_?|p)\.save\(\)' \
    | grep -vE '^[^:]+:[0-9]+: *buffer\.open\(QIODevice::WriteOnly\);' \
    | grep -vE '\(&buffer[,)]' \
    | grep -vE '^platform/foundation/AtomicFile\.cpp:' \
    | grep -vE '^annotation/model/ZQXmlNode\.cpp:[0-9]+: *open\(QIODevice::WriteOnly\);' \
    | grep -vE '^[^:]+:[0-9]+: *process\.start\(' \
    | grep -vE '^platform/desktop/PdfPageRenderer\.cpp:[0-9]+: *process\.setStandardErrorFile\(errors\.fileName\(\), QIODevice::Truncate\);' \
    || true)
if [ -n "$hits" ]; then
    echo "files written without platform::writeFileAtomically:" >&2
    echo "$hits" >&2
    exit 1
fi
echo "every file write goes through platform::writeFileAtomically"
