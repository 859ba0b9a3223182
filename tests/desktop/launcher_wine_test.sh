#!/usr/bin/env bash
# Runs setup.exe under Wine against a real registry, with the installer played by
# InstallerRecorder.exe. Usage: launcher_wine_test.sh <case>
#   prefix             makes the Wine prefix the other cases share (once; reused afterwards)
#   starts-installer   the installer gets the quoted installer and ini paths and is shown normally;
#                      setup.exe does not wait for it
#   stale-path         the registered installer does not exist: nothing is shown, setup.exe ends
#   empty-value        the registered path is empty: nothing is shown, setup.exe ends
#   no-entry           no installer registered: the Big5 error box (its caption, its text, one
#                      button) appears, is dismissed, and setup.exe ends
#   too-long-value     the registered path is longer than 260 bytes: the same error box
#   resources          setup.exe holds its icon group 128 (32x32 and 16x16, 16 colours) and its
#                      manifest, in Chinese (Taiwan), and nothing else
# Environment: SETUP_EXE, SETUP_INI, RECORDER_EXE, RESOURCE_LISTER_EXE, WINDOW_TEXTS_EXE (built files),
# TEST_ROOT (a folder of the build), HOME.
# The registry cases run under their own Xvfb, so a wrongly shown box would block setup.exe and
# be caught. Waits are bounded only to turn a hang into a failure.
set -euo pipefail

case_name=${1:?case name}
: "${SETUP_EXE:?}" "${SETUP_INI:?}" "${RECORDER_EXE:?}" "${RESOURCE_LISTER_EXE:?}" "${WINDOW_TEXTS_EXE:?}"
: "${TEST_ROOT:?}"

# The prefix and the scratch files live in the build folder, or, for a user who may not write
# there (the run as an ordinary user over root's build), in that user's cache folder.
work_root=$TEST_ROOT
if [ ! -w "$work_root" ]; then
  work_root="${XDG_CACHE_HOME:-$HOME/.cache}/satlook-launcher-test"
  mkdir -p "$work_root"
fi
export WINEPREFIX="$work_root/wineprefix"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls a command until it succeeds, for at most $1 seconds.
wait_until() {
  local seconds=$1; shift
  local step
  for ((step = 0; step < seconds * 10; ++step)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

wine_quiet() { wine "$@" >/dev/null 2>&1; }

# Lets every Wine process of the prefix end, so the next case starts afresh (locale, display).
stop_wine() { timeout 60 wineserver -w || wineserver -k || true; }

# Starts an X server of our own on a display it picks itself (-displayfd), so tests running
# side by side never race for a display number.
xvfb_pid=
start_x() {
  local display_file="$work_root/xvfb-display"
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  wait_until 30 test -s "$display_file" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$display_file")"
}

finish() {
  stop_wine
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}

make_prefix() {
  mkdir -p "$WINEPREFIX"
  [ -O "$WINEPREFIX" ] || fail "$WINEPREFIX is not owned by $(id -un); Wine refuses such a prefix"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine_quiet wineboot -i || fail "wineboot could not make the prefix"
  fi
  stop_wine
  [ -f "$WINEPREFIX/system.reg" ] || fail "the Wine prefix was not made"
}

installer_key='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\CEAppMgr.exe'
package_dir="$WINEPREFIX/drive_c/Satlook Pkg"
package_dir_win='C:\Satlook Pkg'
recorder_dir="$WINEPREFIX/drive_c/Program Files/Sync Tools"
recorder_win='C:\Program Files\Sync Tools\CEAppMgr.exe'
recorder="$recorder_dir/CEAppMgr.exe"

place_files() {
  [ -f "$WINEPREFIX/system.reg" ] || fail "no Wine prefix: the 'prefix' case makes it"
  rm -rf "$package_dir" "$recorder_dir"
  mkdir -p "$package_dir" "$recorder_dir"
  cp "$SETUP_EXE" "$package_dir/setup.exe"
  cp "$SETUP_INI" "$package_dir/setup.ini"
  cp "$RECORDER_EXE" "$recorder"
}

register() {
  wine_quiet reg delete "$installer_key" /f || true
  if [ $# -gt 0 ]; then
    wine_quiet reg add "$installer_key" /ve /d "$1" /f || fail "could not register the installer"
  fi
}

# Runs setup.exe from another folder than its own; fails if it is still running after $1 s.
run_setup() {
  local rc=0
  (cd "$work_root" && timeout "$1" wine "$package_dir_win\\setup.exe" >/dev/null 2>&1) || rc=$?
  [ "$rc" -ne 124 ] || fail "setup.exe did not end by itself (is it waiting for the user?)"
}

assert_no_installer_started() {
  [ ! -e "$recorder.cmdline" ] || fail "an installer was started: $(cat "$recorder.cmdline")"
}

check_starts_installer() {
  place_files
  register "$recorder_win"
  run_setup 120

  # setup.exe has ended; only now may the installer go on.
  wait_until 60 test -e "$recorder.cmdline" || fail "the installer was not started"
  touch "$recorder.release"
  wait_until 90 test -e "$recorder.result" || fail "the installer did not finish"

  local expected="\"$recorder_win\" \"$package_dir_win\\setup.ini\""
  local got; got=$(cat "$recorder.cmdline")
  [ "$got" = "$expected" ] || fail "installer command line: got [$got], expected [$expected]"
  [ "$(cat "$recorder.show")" = "show-window 5" ] ||
    fail "the installer was not asked to show itself normally: $(cat "$recorder.show")"
  [ "$(cat "$recorder.result")" = released ] || fail "setup.exe waited for the installer to end"
}

check_silent() {
  place_files
  register "$@"
  run_setup 120
  assert_no_installer_started
}

window_visible() { LC_ALL=C.UTF-8 xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# setup.exe runs with the Big5 code page, so its Big5 caption reads as the Chinese word.
check_error_box() {
  locale -a | grep -qix 'zh_TW.big5' ||
    fail "locale zh_TW.BIG5 missing (scripts/install-deps makes it: localedef -i zh_TW -f BIG5 zh_TW.BIG5)"
  command -v xdotool >/dev/null || fail "xdotool is not installed"
  place_files
  register "$@"

  (cd "$work_root" && LANG=zh_TW.BIG5 LC_ALL=zh_TW.BIG5 exec wine "$package_dir_win\\setup.exe") \
    >/dev/null 2>&1 &
  local setup_pid=$!
  local caption='錯誤'
  box_or_end() { window_visible "$caption" || ! kill -0 "$setup_pid" 2>/dev/null; }
  wait_until 90 box_or_end || true
  if ! window_visible "$caption"; then
    if kill -0 "$setup_pid" 2>/dev/null; then
      kill "$setup_pid" 2>/dev/null || true
      fail "no message box captioned $caption appeared"
    fi
    local rc=0
    wait "$setup_pid" || rc=$?
    fail "setup.exe ended (exit status $rc) without showing a message box captioned $caption"
  fi
  kill -0 "$setup_pid" 2>/dev/null || fail "setup.exe ended while its message box was up"

  # The box's controls: the text, and one button (OK, in the system's language).
  local controls
  controls=$(LC_ALL=C.UTF-8 wine "$WINDOW_TEXTS_EXE" "$caption" 2>/dev/null | tr -d '\r') ||
    fail "could not read the message box"
  grep -qxF 'Static 請先安裝 Microsoft ActiveSync !!' <<<"$controls" ||
    fail "message box text is wrong: $controls"
  [ "$(grep -c '^Button ' <<<"$controls")" -eq 1 ] || fail "the message box should have one button: $controls"

  local box; box=$(LC_ALL=C.UTF-8 xdotool search --onlyvisible --name "$caption" | head -n 1)
  LC_ALL=C.UTF-8 xdotool windowfocus --sync "$box" key --window "$box" Return
  local step
  for ((step = 0; step < 600; ++step)); do
    kill -0 "$setup_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$setup_pid" 2>/dev/null; then
    kill "$setup_pid" 2>/dev/null || true
    fail "setup.exe did not end after its message box was dismissed"
  fi
  window_visible "$caption" && fail "the message box is still shown"
  assert_no_installer_started
}

# Resource type, name and language (1028: Chinese, Taiwan); then the icon group's entries.
expected_resources='resource 3 1 1028
resource 3 2 1028
resource 14 128 1028
resource 24 1 1028
icon 32x32 colours 16 bits 4
icon 16x16 colours 16 bits 4'

check_resources() {
  place_files
  local got
  got=$(wine "$RESOURCE_LISTER_EXE" "$package_dir_win\\setup.exe" 2>/dev/null | tr -d '\r') ||
    fail "could not list the resources of setup.exe"
  [ "$got" = "$expected_resources" ] || fail "resources of setup.exe:
$got
expected:
$expected_resources"
}

trap finish EXIT
case "$case_name" in prefix | resources) ;; *) start_x ;; esac
case "$case_name" in
  prefix) make_prefix ;;
  starts-installer) check_starts_installer ;;
  stale-path) check_silent 'C:\no such folder\CEAppMgr.exe' ;;
  empty-value) check_silent '' ;;
  no-entry) check_error_box ;;
  resources) check_resources ;;
  too-long-value) check_error_box "C:\\$(printf 'a%.0s' $(seq 1 300))\\CEAppMgr.exe" ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
