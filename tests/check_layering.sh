#!/usr/bin/env bash
# Fails when a layer of src/ includes what it must not, so that every include
# follows an edge of the picture in docs/architecture.md:
#   src/engine      nothing of src/connection, src/ui, src/platform or src/app,
#                   nor Qt, curl, libzip or OpenSSL;
#   src/ui          nothing of src/connection or src/app;
#   src/connection  nothing of src/ui or src/app;
#   src/platform    nothing of src/ui, src/connection or src/app.
# A header is known by its file name, with or without a folder before it;
# a name that the including layer or the engine holds itself is never taken
# for a foreign one. Every offending include is printed as FILE:LINE: LINE.
#
# Usage: check_layering.sh SOURCE_DIR (the folder that holds src/)
set -euo pipefail

root=${1:?usage: check_layering.sh SOURCE_DIR}
cd "$root"

# The header names of the given folders of src/, one a line; a generated
# header (name.h.in) by the name it is generated as.
headers_of() {
    for layer in "$@"; do
        find "src/$layer" -type f \( -name '*.h' -o -name '*.h.in' \) -printf '%f\n'
    done | sed 's/\.in$//' | sort -u
}

# The names of the first list that the second does not hold, as one extended
# regular expression of alternatives ("a\.h|b\.h"), empty when none remain.
alternatives() {
    comm -23 <(echo "$1") <(echo "$2") | sed 's/[.]/\\./g' | paste -sd'|' -
}

failed=0

# check LAYER TARGETS WHAT: reports each #include of LAYER whose target
# (the text between the quotes or the angle brackets) matches the extended
# regular expression TARGETS.
check() {
    local layer=$1 targets=$2 what=$3 hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.h.in' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](${targets})[>\"]" "src/$layer" || true)
    if [[ -n $hits ]]; then
        echo "src/$layer includes $what:"
        echo "$hits" | sed 's/^/  /'
        failed=1
    fi
}

# check_layers LAYER FORBIDDEN...: the quoted includes of LAYER that name a
# header of a forbidden layer, or a path through a forbidden layer's folder.
check_layers() {
    local layer=$1
    shift
    local names folders
    names=$(alternatives "$(headers_of "$@")" "$(headers_of "$layer" engine)")
    folders=$(printf '%s|' "$@")
    local targets="([^\"<>]*/)?(${folders%|})/[^\"<>]*"
    [[ -n $names ]] && targets+="|([^\"<>]*/)?(${names})"
    local where="src/$1"
    (($# > 1)) && where="src/{$(IFS=,; echo "$*")}"
    check "$layer" "$targets" "a header of $where"
}

check_layers engine connection ui platform app
check engine 'Q[A-Za-z0-9_/]*|q[a-z0-9_]*\.h|curl/[^">]*|zip\.h|zipconf\.h|openssl/[^">]*' \
    "a header of Qt, curl, libzip or OpenSSL"
check_layers ui connection app
check_layers connection ui app
check_layers platform ui connection app

if ((failed)); then
    echo "Layering broken: see the includes above." >&2
    exit 1
fi
echo "Layering holds: engine, ui, connection and platform include only what they may."
