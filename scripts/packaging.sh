# What a distribution takes from the project, checked on the Qt 6 and the
# Qt 5 build trees of scripts/test.sh (sourced there; uses its check and
# count): both builds installed into one prefix, a host program built against
# each with CMake and with pkg-config, the API documentation, the desktop
# files, and the Debian packages unpacked into a scratch root and used there.

# The packages of the two builds and what a host names to use them.
PACKAGING_FLAVOURS=(DragNDrop DragNDropQt5)

# consumer_with_cmake PREFIX PACKAGE OUT: builds tests/consumer with
# find_package(PACKAGE) and runs it.
consumer_with_cmake() {
    local prefix=$1 package=$2 out=$3
    rm -rf "$out"
    cmake -S "$DRAGNDROP_SOURCE_DIR/tests/consumer" -B "$out" -G Ninja \
        -DCMAKE_PREFIX_PATH="$prefix" -DDRAGNDROP_PACKAGE="$package" \
        && cmake --build "$out" \
        && consumer_runs_against "$prefix" "$package" "$out/consumer"
}

# consumer_with_pkg_config PREFIX PACKAGE OUT: the same program built with
# nothing but the compiler and pkg-config.
consumer_with_pkg_config() {
    local prefix=$1 package=$2 out=$3 flags
    rm -rf "$out"
    mkdir -p "$out"
    flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs "$package") \
        && g++ -std=c++17 -fPIC -o "$out/consumer" "$DRAGNDROP_SOURCE_DIR/tests/consumer/main.cpp" \
            $flags -Wl,-rpath-link,"$prefix/lib" \
        && consumer_runs_against "$prefix" "$package" "$out/consumer"
}

# consumer_runs_against PREFIX PACKAGE PROGRAM: the program loads the library
# of that package (not the other build's) and gets the expected answers.
consumer_runs_against() {
    local prefix=$1 package=$2 program=$3 needed qt
    needed=$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
    [ "$package" = DragNDropQt5 ] && qt=Qt5 || qt=Qt6
    echo "$needed"
    grep -qx "lib$package.so.1" <<<"$needed" || { echo "does not load lib$package.so.1"; return 1; }
    grep -q "^lib${qt}Core" <<<"$needed" || { echo "does not load ${qt}Core"; return 1; }
    LD_LIBRARY_PATH="$prefix/lib" QT_QPA_PLATFORM=offscreen "$program"
}

# install_side_by_side QT6_BUILD QT5_BUILD PREFIX: both installs into one
# prefix, with no file that both builds install.
install_side_by_side() {
    local qt6=$1 qt5=$2 prefix=$3 shared
    rm -rf "$prefix"
    cmake --install "$qt6" --prefix "$prefix" >/dev/null || return 1
    cp "$qt6/install_manifest.txt" "$prefix.qt6-files"
    cmake --install "$qt5" --prefix "$prefix" >/dev/null || return 1
    shared=$(sort "$prefix.qt6-files" | comm -12 - <(sort "$qt5/install_manifest.txt"))
    if [ -n "$shared" ]; then
        echo "installed by both builds:"
        echo "$shared"
        return 1
    fi
    find "$prefix" -type f -o -type l | sort
}

# validate_desktop_files PREFIX: the application's menu entry, icon and
# AppStream description as installed.
validate_desktop_files() {
    local prefix=$1 entries metainfo
    entries=("$prefix"/share/applications/*.desktop)
    metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
    [ -f "${entries[0]}" ] && [ -f "${metainfo[0]}" ] || { echo "desktop files missing"; return 1; }
    ls "$prefix"/share/icons/hicolor/scalable/apps/*.svg || return 1
    desktop-file-validate "${entries[@]}" && appstreamcli validate --no-net --pedantic "${metainfo[@]}"
}

# installed_application_speaks ROOT: the installed program starts, finds its
# installed translations and answers --help in German.
installed_application_speaks() {
    local root=$1 help
    help=$(LD_LIBRARY_PATH="$root/lib" QT_QPA_PLATFORM=offscreen LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 \
        "$root/bin/dragndrop-panes" --help) || return 1
    echo "$help"
    grep -q "Zwei Symbolansichten" <<<"$help"
}

# installed_files PREFIX: every file and link below PREFIX, relative to it.
installed_files() {
    (cd "$1" && find . -type f -o -type l | sort)
}

# library_build_ships_the_same FULL_BUILD WORK: a build of the library alone
# (no application, tests or benchmarks) installs every file that the full
# build installs but the application's own, the compiled translations of the
# library's texts among them, and each the same bytes.
library_build_ships_the_same() {
    local full=$1 work=$2 file
    configure library-only -DDRAGNDROP_BUILD_APP=OFF -DDRAGNDROP_BUILD_TESTS=OFF \
        -DDRAGNDROP_BUILD_BENCH=OFF && build library-only || return 1
    rm -rf "$work"
    cmake --install "$DRAGNDROP_BUILD_ROOT/library-only" --prefix "$work/library" >/dev/null \
        && cmake --install "$full" --prefix "$work/full" >/dev/null \
        && cmake --install "$full" --prefix "$work/application" --component application >/dev/null \
        || return 1
    ls "$work"/library/share/*/translations/*.qm || { echo "no translations installed"; return 1; }
    diff <(installed_files "$work/full" | grep -vxF -f <(installed_files "$work/application")) \
        <(installed_files "$work/library") || return 1
    for file in "$work"/library/share/*/translations/*.qm; do
        cmp "$file" "$work/full/${file#"$work/library/"}" || return 1
    done
}

# build_debian_packages BUILD OUT: cpack on a finished build tree.
build_debian_packages() {
    local build=$1 out=$2
    (cd "$build" && cpack -G DEB -B "$out") || return 1
    ls "$out"/*.deb
}

# unpack_debian_packages DEBS ROOT: every package unpacked into one root.
unpack_debian_packages() {
    local debs=$1 root=$2 deb
    rm -rf "$root"
    mkdir -p "$root"
    for deb in "$debs"/*.deb; do
        dpkg-deb --info "$deb" || return 1
        dpkg-deb -x "$deb" "$root" || return 1
    done
    find "$root" -type f -o -type l | sort
}

# run_packaging_checks QT6_BUILD QT5_BUILD WORK
run_packaging_checks() {
    local qt6=$1 qt5=$2 work=$3 prefix="$3/prefix" root="$3/root" package
    rm -rf "$work"
    mkdir -p "$work"

    check "both builds install into one prefix" install_side_by_side "$qt6" "$qt5" "$prefix"
    for package in "${PACKAGING_FLAVOURS[@]}"; do
        check "a host builds with find_package($package) and runs" \
            consumer_with_cmake "$prefix" "$package" "$work/cmake-$package"
        check "a host builds with pkg-config $package and runs" \
            consumer_with_pkg_config "$prefix" "$package" "$work/pkg-config-$package"
    done
    check "the installed application finds its translations" installed_application_speaks "$prefix"
    check "a build of the library alone installs the same files and translations" \
        library_build_ships_the_same "$qt6" "$work/library-only"
    check "the desktop entry and the AppStream file are valid" validate_desktop_files "$prefix"
    check "the API documentation builds without a warning" cmake --build "$qt6" --target docs

    rm -rf "$work/debs"
    check "Debian packages of the Qt 6 build" build_debian_packages "$qt6" "$work/debs/qt6"
    check "Debian packages of the Qt 5 build" build_debian_packages "$qt5" "$work/debs/qt5"
    mkdir -p "$work/debs/all"
    cp "$work"/debs/qt*/*.deb "$work/debs/all/" 2>/dev/null || true
    check "the packages unpack into one root" unpack_debian_packages "$work/debs/all" "$root"
    for package in "${PACKAGING_FLAVOURS[@]}"; do
        check "a host builds against the unpacked $package packages with CMake" \
            consumer_with_cmake "$root/usr" "$package" "$work/deb-cmake-$package"
        check "a host builds against the unpacked $package packages with pkg-config" \
            consumer_with_pkg_config "$root/usr" "$package" "$work/deb-pkg-config-$package"
    done
    check "the packaged application finds its translations" installed_application_speaks "$root/usr"
}
