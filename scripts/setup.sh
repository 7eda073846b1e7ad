#!/bin/bash
# Installs everything the build and the tests need on Debian 12 (run as root).
#  - Debian 12 packages: compilers, CMake/Ninja, GoogleTest, libcurl, nlohmann-json, the Khronos
#    SPIR-V headers and tools, glslang, Xvfb, the Roboto font, clang for the fuzz target.
#  - SDL3 (shared) and Dear ImGui (static, SDL3 + SDL_Renderer3 backends), built from Debian *source*
#    packages of trixie/sid (deb-src only: no trixie/sid binary is ever installed), cached in
#    $FERNWICK_DEPS_ROOT (default /opt/fernwick-deps) keyed by version and flags, so a second run
#    costs well under a second.
# Prints the CMAKE_PREFIX_PATH to use on its last line.
set -euo pipefail
[ "$(id -u)" = 0 ] || { echo "setup: run as root" >&2; exit 1; }
ROOT=${FERNWICK_DEPS_ROOT:-/opt/fernwick-deps} J=${JOBS:-$(nproc)}
SDL_PIN=${SDL_PIN:-3.2.10+ds-1} SDL_MIN=3.2.0 IMGUI_PIN=${IMGUI_PIN:-1.92.2b+ds-1} IMGUI_MIN=1.91.9
PROJECT_PKGS="build-essential cmake ninja-build pkgconf git python3 libgtest-dev libgmock-dev libbenchmark-dev
 libcurl4-openssl-dev libssl3 nlohmann-json3-dev spirv-headers spirv-tools glslang-tools clang
 libclang-rt-14-dev xvfb xauth fonts-roboto-unhinted libstb-dev libgl1-mesa-dri libegl-mesa0
 libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers"
BUILD_PKGS="dpkg-dev libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxss-dev
 libgl-dev libegl-dev libudev-dev libdbus-1-dev libusb-1.0-0-dev"
SDL_FLAGS="-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF
 -DSDL_INSTALL_DOCS=OFF -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_GPU=OFF -DSDL_VULKAN=OFF -DSDL_WAYLAND=OFF
 -DSDL_KMSDRM=OFF -DSDL_IBUS=OFF -DSDL_LIBURING=OFF -DSDL_X11=ON -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON
 -DSDL_OPENGL=ON -DSDL_OPENGLES=ON -DSDL_DIALOG=ON -DSDL_DBUS=ON -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON
 -DSDL_HIDAPI_LIBUSB=ON -DSDL_LIBUDEV=ON"
CFG=$(echo "r1 $SDL_FLAGS" | sha1sum | cut -c1-8)  # bump r1 when the imgui recipe changes
mkdir -p "$ROOT/src"; chown _apt "$ROOT/src" 2>/dev/null || true; exec 9>"$ROOT/.lock"; flock 9
missing() { for p in "$@"; do dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q ^ii || echo "$p"; done; }
cands() {  # pkg pin min -> versions >= min: pin/newer ascending, then older descending
  local v a; a=$(apt-cache madison "$1" | awk -F' [|] ' '/Sources$/{print $2}' | sort -uV)
  for v in $a; do dpkg --compare-versions "$v" ge "$2" && dpkg --compare-versions "$v" ge "$3" && echo "$v"; done
  for v in $(tac <<<"$a"); do dpkg --compare-versions "$v" lt "$2" && dpkg --compare-versions "$v" ge "$3" && echo "$v"; done
  true; }
fetch() {  # pkg pin min -> first version whose source is cached or downloads (kept in $ROOT/src)
  local v; for v in $([ -f "$ROOT/src/${1}_$2.dsc" ] && echo "$2"; cands "$@"); do
    [ -f "$ROOT/src/${1}_$v.dsc" ] || (cd "$ROOT/src" && apt-get source -qq --download-only "$1=$v" >&2) ||
      { rm -f "$ROOT/src/${1}_$v.dsc"; continue; }
    [ "$v" = "$2" ] || echo "setup: WARNING: $1 $2 not available, using $v" >&2
    echo "$v"; return; done
  echo "setup: no usable source package $1 >= $3" >&2; return 1; }
SV=$SDL_PIN IV=$IMGUI_PIN; S=$ROOT/sdl3-$SV-$CFG I=$ROOT/imgui-$IV-sdl3-$SV-$CFG
# Reuse whatever versions an earlier run built when the pins are gone from the archive.
[ -f "$S/.complete" ] || { c=$(ls -d "$ROOT"/sdl3-*-"$CFG" 2>/dev/null | head -1); [ -n "$c" ] && [ -f "$c/.complete" ] && S=$c; } || true
[ -f "$I/.complete" ] || { c=$(ls -d "$ROOT"/imgui-*-"$CFG" 2>/dev/null | head -1); [ -n "$c" ] && [ -f "$c/.complete" ] && I=$c; } || true
need=$(missing $PROJECT_PKGS | xargs) updated=
if [ ! -f "$S/.complete" ] || [ ! -f "$I/.complete" ]; then
  need=$(missing $PROJECT_PKGS $BUILD_PKGS | xargs) updated=1; apt-get update -qq
  if ! apt-get indextargets --format '$(CODENAME) $(IDENTIFIER)' | grep -qx 'sid Sources'; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: trixie sid\nComponents: main\nSigned-By: %s\n' \
      /usr/share/keyrings/debian-archive-keyring.gpg >/etc/apt/sources.list.d/fernwick-deps-src.sources
    apt-get update -qq; fi
  SV=$(fetch libsdl3 "$SDL_PIN" $SDL_MIN)
  IV=$(fetch imgui "$IMGUI_PIN" $IMGUI_MIN)
  S=$ROOT/sdl3-$SV-$CFG I=$ROOT/imgui-$IV-sdl3-$SV-$CFG
fi
if [ -n "$need" ]; then  # bookworm binaries only
  [ -n "$updated" ] || apt-get update -qq
  ! apt-get -s install --no-install-recommends $need | grep -E '^Inst .*Debian:(1[3-9]|testing|unstable)' ||
    { echo "setup: refusing to install trixie/sid binaries (above)" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >/dev/null; fi
W=$(mktemp -d "$ROOT/.work.XXXX"); trap 'rm -rf "$W"' EXIT
unpack() { dpkg-source -x "$ROOT/src/${1}_$2.dsc" "$3" >"$3.log" 2>&1 || { cat "$3.log" >&2; exit 1; }; }
build() {  # src builddir prefix cmake-args...: build, stage with DESTDIR, move into place
  local s=$1 b=$2 p=$3; shift 3
  { cmake -S "$s" -B "$b" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$p" "$@" &&
    cmake --build "$b" -j"$J" && DESTDIR="$W/st" cmake --install "$b"; } >"$b.log" 2>&1 || { tail -40 "$b.log"; exit 1; }
  rm -rf "$p"; mv "$W/st$p" "$p"; }
if [ ! -f "$S/.complete" ]; then
  echo "setup: building SDL3 $SV from source (a few minutes, once)" >&2
  unpack libsdl3 "$SV" "$W/sdl"
  build "$W/sdl" "$W/sb" "$S" -DCMAKE_INSTALL_LIBDIR=lib "-DSDL_VENDOR_INFO=fernwick-deps $SV" $SDL_FLAGS
  echo "libsdl3 $SV $SDL_FLAGS" >"$S/.complete"; fi
if [ ! -f "$I/.complete" ]; then
  echo "setup: building Dear ImGui $IV from source (once)" >&2
  unpack imgui "$IV" "$W/im"; D=$W/im; cat >"$W/CMakeLists.txt" <<EOC
cmake_minimum_required(VERSION 3.16)
project(imgui CXX)
find_package(SDL3 3.2 REQUIRED CONFIG COMPONENTS SDL3-shared)
add_library(imgui STATIC $D/imgui.cpp $D/imgui_draw.cpp $D/imgui_tables.cpp $D/imgui_widgets.cpp $D/imgui_demo.cpp
  $D/misc/cpp/imgui_stdlib.cpp $D/backends/imgui_impl_sdl3.cpp $D/backends/imgui_impl_sdlrenderer3.cpp)
set_target_properties(imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(imgui PUBLIC "\$<BUILD_INTERFACE:$D;$D/backends>" \$<INSTALL_INTERFACE:include/imgui>)
target_link_libraries(imgui PUBLIC SDL3::SDL3-shared)
file(GLOB H $D/*.h $D/backends/imgui_impl_sdl3.h $D/backends/imgui_impl_sdlrenderer3.h $D/misc/cpp/*.h)
install(FILES \${H} DESTINATION include/imgui)
install(FILES $D/LICENSE.txt DESTINATION share/licenses/imgui)
install(TARGETS imgui EXPORT T ARCHIVE DESTINATION lib)
install(EXPORT T NAMESPACE imgui:: FILE imguiTargets.cmake DESTINATION lib/cmake/imgui)
file(WRITE \${CMAKE_BINARY_DIR}/imguiConfig.cmake "include(CMakeFindDependencyMacro)
find_dependency(SDL3 3.2 CONFIG COMPONENTS SDL3-shared HINTS $S)
include(\\\${CMAKE_CURRENT_LIST_DIR}/imguiTargets.cmake)\n")
install(FILES \${CMAKE_BINARY_DIR}/imguiConfig.cmake DESTINATION lib/cmake/imgui)
EOC
  build "$W" "$W/ib" "$I" -DCMAKE_PREFIX_PATH="$S"
  echo "imgui $IV" >"$I/.complete"; fi
ln -sfn "${S##*/}" "$ROOT/sdl3"; ln -sfn "${I##*/}" "$ROOT/imgui"
echo "setup: SDL3 ${S#$ROOT/} and Dear ImGui ${I#$ROOT/} in $ROOT" >&2
echo "CMAKE_PREFIX_PATH=$ROOT/imgui;$ROOT/sdl3"
