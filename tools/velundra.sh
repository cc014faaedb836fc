#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine: installs what is missing, builds, then runs.
#   tools/velundra.sh run     build (Release) and start the program
#   tools/velundra.sh test    build and run every test through CTest, then again with sanitizers
#   tools/velundra.sh bench   build the benchmarks and print their table
#   tools/velundra.sh package build the portable archive and the Debian package
#   tools/velundra.sh texts DIR   write into DIR, as UTF-8, the full result that each of the 16 types reads
set -euo pipefail

mode=${1:-}
case "$mode" in
run | test | bench | package) ;;
texts)
    if [ -z "${2:-}" ]; then
        echo "usage: $0 texts DIR" >&2
        exit 2
    fi
    # Named from where the script was called, before it moves to the repository.
    texts_dir=$(realpath -m -- "$2")
    ;;
*)
    echo "usage: $0 run|test|bench|package|texts DIR" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."

runtime_packages=(cmake g++ make qt6-base-dev qt6-translations-l10n fonts-liberation fonts-dejavu-core)
package_packages=(dpkg-dev file)
test_packages=(libgtest-dev libgmock-dev xvfb xauth x11-xkb-utils xdotool xclip x11-utils imagemagick valgrind
    "${package_packages[@]}" lintian appstream desktop-file-utils at-spi2-core python3-pyatspi dbus orca openbox)
bench_packages=(libxcb1-dev xvfb)

wanted=("${runtime_packages[@]}")
[ "$mode" = test ] && wanted+=("${test_packages[@]}")
[ "$mode" = bench ] && wanted+=("${bench_packages[@]}")
[ "$mode" = package ] && wanted+=("${package_packages[@]}")

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)

case "$mode" in
run)
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build build/release -j "$jobs"
    exec build/release/app/velundra
    ;;
test)
    # Every part runs even when an earlier one failed, so that one failure hides no other result.
    failed=()
    part() {
        local name=$1
        shift
        echo "== $name"
        "$@" || failed+=("$name")
    }
    # Built for /usr, like the Debian package that the tests make from this build and check.
    release_suite() {
        cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DCMAKE_INSTALL_PREFIX=/usr &&
            cmake --build build/test -j "$jobs" &&
            ctest --test-dir build/test --output-on-failure -j "$jobs"
    }
    # The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    sanitized_suite() {
        cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DVELUNDRA_SANITIZE=ON &&
            cmake --build build/sanitize -j "$jobs" &&
            ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
                ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -LE no-sanitize
    }
    part "tests (Release)" release_suite
    part "tests under ASan and UBSan (Debug)" sanitized_suite
    if [ ${#failed[@]} -gt 0 ]; then
        echo "FAILED: ${failed[*]}" >&2
        exit 1
    fi
    echo "All parts passed."
    ;;
bench)
    cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVELUNDRA_BENCH=ON
    cmake --build build/bench -j "$jobs"
    bench/run.sh build/bench
    ;;
package)
    cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
    cmake --build build/package -j "$jobs"
    (cd build/package && cpack -G TGZ && cpack -G DEB)
    ;;
texts)
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build build/release -j "$jobs" --target velundra_texts
    build/release/tools/velundra_texts "$texts_dir"
    ;;
esac
