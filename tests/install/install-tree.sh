#!/usr/bin/env bash
# The install tree and the Debian package, checked as a user's desktop would see them.
#   install-tree.sh BUILD_DIR APP_ID LIBDIR tree   cmake --install into a temporary prefix; the
#                                                  desktop files validate; the installed
#                                                  programs run from there
#   install-tree.sh BUILD_DIR APP_ID LIBDIR deb    cpack -G DEB into a temporary folder; the
#                                                  package holds them and lintian finds nothing
# APP_ID names the desktop entry, icon and metainfo (VT_APP_ID in the top CMakeLists); LIBDIR is
# the private library folder under the prefix (VT_PRIVATE_LIBDIR).
set -euo pipefail
build=$(cd "$1" && pwd)
app_id=$2
private_libdir=$3
mode=$4
work=$(mktemp -d)
editor_pid=""
cleanup() {
  if [ -n "$editor_pid" ]; then kill "$editor_pid" 2>/dev/null || true; wait "$editor_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files a desktop needs, relative to the prefix.
expected=(
  bin/vellumtone
  bin/vellumtone-cli
  "$private_libdir/libcatchhelper.so"
  share/doc/vellumtone/copyright
  share/doc/vellumtone/changelog.gz
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  share/man/man1/vellumtone.1.gz
  share/man/man1/vellumtone-cli.1.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

check_tree() {
  local prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "not installed: $f"; done

  desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop entry does not validate"
  appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "metainfo does not validate"; }
  grep -q '^Exec=vellumtone %f$' "$prefix/share/applications/$app_id.desktop" || fail "Exec does not take a file"
  file "$prefix/share/icons/hicolor/48x48/apps/$app_id.png" | grep -q '48 x 48' || fail "48 px icon is not 48 px"
  for page in vellumtone vellumtone-cli; do
    man -l "$prefix/share/man/man1/$page.1.gz" >"$work/man.txt" 2>"$work/man.err" || fail "man page $page does not format"
    if [ -s "$work/man.err" ]; then cat "$work/man.err" >&2; fail "man page $page warnings"; fi
    grep -q "^NAME" "$work/man.txt" || fail "man page $page has no NAME"
  done
  # An id under a domain nobody can own (example.*) is one the metainfo validation warns about.
  case $app_id in example.*|*.example.*) fail "application id $app_id is under example." ;; esac
  grep -q "<id>$app_id</id>" "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "metainfo id is not $app_id"
  grep -q "^Icon=$app_id$" "$prefix/share/applications/$app_id.desktop" || fail "desktop entry's icon is not $app_id"

  # The installed command line runs and imports.
  "$prefix/bin/vellumtone-cli" --version | grep -qx "vellumtone-cli [0-9.]*" || fail "vellumtone-cli --version"
  sox -n -r 8000 -c 1 -b 16 "$work/tone.wav" synth 0.5 sine 440
  "$prefix/bin/vellumtone-cli" "$work/tone.wav" info >"$work/info.txt" || fail "import from the install tree"
  grep -q 'frames.*4000' "$work/info.txt" || { cat "$work/info.txt" >&2; fail "imported length"; }

  # The installed editor, started as the launcher starts it (Exec=vellumtone %f), opens the
  # file and finds its crash-catching library (a missing one is reported on stderr at start).
  # A second start returns once the first has passed its start-up and answered.
  export XDG_DATA_HOME=$work/home QT_QPA_PLATFORM=offscreen VELLUMTONE_LOG_URL=
  mkdir -p "$XDG_DATA_HOME"
  "$prefix/bin/vellumtone" "$work/tone.wav" 2>"$work/editor.err" &
  editor_pid=$!
  local opened=$XDG_DATA_HOME/Vellumtone/temp/0.pcm
  for _ in $(seq 600); do
    [ "$(stat -c %s "$opened" 2>/dev/null)" = 8000 ] && break
    if ! kill -0 "$editor_pid" 2>/dev/null; then
      local status=0
      wait "$editor_pid" || status=$?
      editor_pid=""
      cat "$work/editor.err" >&2
      fail "installed editor ended at start with $status"
    fi
    sleep 0.1
  done
  [ "$(stat -c %s "$opened" 2>/dev/null)" = 8000 ] || { cat "$work/editor.err" >&2; fail "the file given at start was not opened"; }
  "$prefix/bin/vellumtone" || fail "a second start of the installed editor"
  if grep -q catchhelper "$work/editor.err"; then cat "$work/editor.err" >&2; fail "crash library not found"; fi
}

check_deb() {
  cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
  local deb
  deb=$(ls "$work"/deb/vellumtone_*.deb)
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./usr/||' >"$work/contents.txt"
  for f in "${expected[@]}"; do grep -qx "$f" "$work/contents.txt" || fail "not in the package: $f"; done
  # Computed from the binaries (Qt, FFmpeg, PortAudio, curl), and the SVG plugin beside them.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libqt6widgets6 libqt6svg6 libavcodec libportaudio2 libcurl4; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
  done
  # Each package once: a second, unversioned entry beside the computed one says nothing more.
  local twice
  twice=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | sort | uniq -d)
  [ -z "$twice" ] || fail "Depends names $twice more than once: $depends"
  # A private library calls for no ldconfig: the package has no maintainer scripts at all.
  dpkg-deb -e "$deb" "$work/control"
  for script in postinst postrm; do [ ! -e "$work/control/$script" ] || fail "the package has a $script"; done
  # Debian's checks: no error and no warning (informational tags are not failures).
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian"; }
}

case $mode in
  tree) check_tree ;;
  deb) check_deb ;;
  *) fail "mode is tree or deb" ;;
esac
echo "ok: $mode"
