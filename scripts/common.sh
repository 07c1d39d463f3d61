# Shared by the project's scripts: where builds go and how packages are installed.

DRAGNDROP_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Every clone builds in its own folder inside it (ignored by git), so that two
# clones never share a tree; DRAGNDROP_BUILD_ROOT picks another place.
DRAGNDROP_BUILD_ROOT=${DRAGNDROP_BUILD_ROOT:-"$DRAGNDROP_SOURCE_DIR/build"}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "error: installing packages needs root or sudo: $*" >&2
        return 1
    fi
}

# Installs the packages of scripts/packages.txt that are not installed yet.
install_packages() {
    local missing=() package
    while read -r package; do
        case "$package" in ''|'#'*) continue ;; esac
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done < "$DRAGNDROP_SOURCE_DIR/scripts/packages.txt"
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure NAME [cmake options...]: one build tree per flavour.
configure() {
    local name=$1
    shift
    local dir="$DRAGNDROP_BUILD_ROOT/$name"
    # A build tree made from another clone cannot be reused: start it anew.
    if [ -f "$dir/CMakeCache.txt" ] \
        && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$DRAGNDROP_SOURCE_DIR" "$dir/CMakeCache.txt"; then
        rm -rf "$dir"
    fi
    cmake -S "$DRAGNDROP_SOURCE_DIR" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDRAGNDROP_DEVELOPER_MODE=ON "$@" >/dev/null
}

# build NAME [targets...]: every target of the tree when none is named.
build() {
    local name=$1
    shift
    local targets=() parallel=(--parallel)
    [ $# -gt 0 ] && targets=(--target "$@")
    # CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the jobs.
    [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] && parallel=()
    cmake --build "$DRAGNDROP_BUILD_ROOT/$name" "${parallel[@]}" "${targets[@]}"
}

configure_and_build() {
    configure "$@"
    build "$1"
}
