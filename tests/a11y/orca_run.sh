#!/bin/bash
# What the Orca screen reader says through a whole run of the built program, driven from the keyboard alone
# at a listener's pace: each key only once Orca has said what the last one brought. In order: the name
# field, a name typed, and Start; question 1 with its answer, the other answer chosen with an arrow key,
# and every following question with its answer; the type and both result lines, and again on "where am I";
# each of the eight poles' title and the opening words of its description, the first pole again on "where
# am I"; the start screen after the reset; the result button, the save dialog's title, and the warning of
# a save into a folder that does not exist.
#
# Orca runs with its own D-Bus session, accessibility bus, Xvfb, window manager (openbox) and HOME, with
# speech and braille off: every utterance is still written to its debug output as "SPEECH OUTPUT: '…'".
# That output goes to a terminal (through script), so that Orca writes it line by line instead of in
# blocks.
#
# Usage: orca_run.sh <velundra executable> <content folder of the sources>
# Exit code 77 (a skip) when a package is missing or the buses do not start; with CI set, a failure.

set -euo pipefail

program=$(realpath "$1")
content=$(realpath "$2")

cannot_run() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: the Orca test could not run: $*" >&2
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}

readonly bus_failed=3 # from the run inside the session: the accessibility bus did not come up

# ---------------------------------------------------------------------------------------------------
# Outside the session: what the run needs, then the run itself in a D-Bus session of its own.

if [ -z "${VELUNDRA_ORCA_STARTED:-}" ]; then
    missing=()
    for tool in orca openbox dbus-run-session dbus-send script xprop; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(/usr/libexec/at-spi-bus-launcher)
    [ ${#missing[@]} -eq 0 ] ||
        cannot_run "not installed: ${missing[*]} (packages orca, openbox, dbus, at-spi2-core, x11-utils;" \
            "tools/velundra.sh test installs them)"
    # Orca refuses to start beside another Orca of the same user, and its --replace would kill that one,
    # which may be the user's own screen reader.
    if pgrep -u "$(id -u)" -x orca >/dev/null; then
        cannot_run "another Orca runs for this user"
    fi
    started=$(mktemp "${TMPDIR:-/tmp}/velundra-orca-started.XXXXXX")
    status=0
    VELUNDRA_ORCA_STARTED=$started dbus-run-session -- bash "$0" "$@" || status=$?
    ran=$(cat "$started")
    rm -f "$started"
    [ -n "$ran" ] || cannot_run "dbus-run-session could not start a session bus (exit code $status)"
    [ "$status" -ne "$bus_failed" ] || cannot_run "the accessibility bus did not start"
    exit "$status"
fi

# ---------------------------------------------------------------------------------------------------
# Inside the session.

echo started >"$VELUNDRA_ORCA_STARTED"
source "$(dirname "$0")/../e2e/x11_session.sh"

# The texts that Orca must say, from the sources, so that rewording them needs no change here.
questions=() # question n: its text, its first answer and its second answer at 3n - 3, 3n - 2 and 3n - 1
while IFS=$'\t' read -r question first second; do
    questions+=("$question" "$first" "$second")
done < <(sed -n -E 's/^\s*\{"([^"]*)", "([^"]*)", -?[0-9]+, "([^"]*)", -?[0-9]+\},.*$/\1\t\2\t\3/p' \
    "$content/questionbank.cpp")
[ ${#questions[@]} -eq 180 ] || fail "$content/questionbank.cpp: $((${#questions[@]} / 3)) questions read, not 60"
mapfile -t titles < <(sed -n '/poleTitles\[PoleCount\] = {/,/};/p' "$content/typology.cpp" | grep -o '"[^"]*"' |
    tr -d '"')
[ ${#titles[@]} -eq 16 ] || fail "$content/typology.cpp: ${#titles[@]} pole titles read, not 16"
# The opening words of each description: its first three.
mapfile -t openings < <(sed -n -E 's/^    "([^"\\]*).*/\1/p' "$content/poletexts.cpp" | cut -d ' ' -f 1-3)
[ ${#openings[@]} -eq 16 ] || fail "$content/poletexts.cpp: ${#openings[@]} descriptions read, not 16"

# The answers given: the second of each question, which a new question comes up with, except on question 1.
# They make a Balzac, whose poles are these.
readonly result_type="Бальзак"
readonly result_lines=("Иррациональный, интраверт, интуитивный, логический."
    "Динамик, деклатим, конструктивист, негативист.")
readonly poles=("Иррациональный" "Интраверт" "Интуитивный" "Логический"
    "Динамик" "Деклатим" "Конструктивист" "Негативист")

mkdir -p "$work/app" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
# Settings in memory: no dconf service in the session.
export GSETTINGS_BACKEND=memory
unset SESSION_MANAGER
cp "$program" "$work/app/velundra"

launcher_pid=""
openbox_pid=""
script_pid=""
orca_pid=""
stop_session() {
    stop "$orca_pid"
    stop "$script_pid"
    stop "$openbox_pid"
    stop "$launcher_pid"
}
before_cleanup=stop_session

start_x_server

# The accessibility bus.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.out" 2>&1 &
launcher_pid=$!
a11y_bus_up() {
    local reply
    reply=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>&1) || return 1
    [[ $reply == *"boolean true"* ]]
}
deadline=$(($(now_ms) + 20000))
until a11y_bus_up; do
    if ! kill -0 "$launcher_pid" 2>/dev/null || (($(now_ms) > deadline)); then
        echo "at-spi-bus-launcher: $(cat "$work/launcher.out")"
        exit "$bus_failed"
    fi
    sleep 0.05
done

# The window manager, which activates the windows whose focus Orca follows.
openbox >"$work/openbox.out" 2>&1 &
openbox_pid=$!
wm_ready() {
    kill -0 "$openbox_pid" 2>/dev/null || fail "openbox stopped: $(cat "$work/openbox.out")"
    [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]
}
wait_for 20 "window manager" wm_ready

# Orca, its debug output through a terminal into $orca_out. Its words are in English whatever the locale.
# In $work/out, which a failure leaves in $VELUNDRA_E2E_ARTIFACTS.
orca_out="$work/out/orca.out"
LC_ALL=C.UTF-8 LANGUAGE="" \
    script -qfec "exec orca --disable speech --disable braille --debug-file=/dev/stdout" "$orca_out" \
    </dev/null >/dev/null 2>&1 &
script_pid=$!
orca_ready() {
    [ -z "$orca_pid" ] && orca_pid=$(pgrep -P "$script_pid" || true)
    if ! kill -0 "$script_pid" 2>/dev/null; then
        if grep -aq "Another Orca process is already running" "$orca_out"; then
            cannot_run "another Orca runs for this user"
        fi
        fail "Orca stopped at start-up: $(tail -n 20 "$orca_out")"
    fi
    [ -n "$orca_pid" ] && grep -aq "ORCA: Starting registry" "$orca_out"
}
wait_for 30 "Orca's start" orca_ready

# What Orca has said: one utterance a line in $said, read from whole lines of its output as they come.
said="$work/out/said"
: >"$said"
orca_read=0 # bytes of $orca_out read
collect_speech() {
    local size whole
    size=$(stat -c %s "$orca_out")
    ((size > orca_read)) || return 0
    dd if="$orca_out" of="$work/chunk" iflag=skip_bytes,count_bytes skip="$orca_read" count=$((size - orca_read)) \
        status=none
    whole=$((size - orca_read))
    # A line that Orca is still writing is read next time.
    if [ "$(tail -c 1 "$work/chunk" | od -An -c | tr -d ' ')" != '\n' ]; then
        whole=$((whole - $(tail -n 1 "$work/chunk" | wc -c)))
    fi
    ((whole > 0)) || return 0
    head -c "$whole" "$work/chunk" >"$work/lines"
    orca_read=$((orca_read + whole))
    tr -d '\r' <"$work/lines" >"$work/chunk"
    LC_ALL=C sed -n "/ - SPEECH OUTPUT: '/{s/^.* - SPEECH OUTPUT: '//;s/' \{0,1\}{[^{}]*}\$//;p}" "$work/chunk" >>"$said"
}

said_pos=0 # bytes of $said matched so far

# Prints where the fragment ends in $said when it comes after the byte offset.
said_after() {
    FROM=$1 FRAGMENT=$2 LC_ALL=C awk 'BEGIN { RS = "\001" } {
        i = index(substr($0, ENVIRON["FROM"] + 1), ENVIRON["FRAGMENT"])
        if (i) print ENVIRON["FROM"] + i - 1 + length(ENVIRON["FRAGMENT"]) }' "$said"
}

# expect_said <what> <fragment>...: waits until Orca has said the fragments in this order, after all it
# was heard to say before.
expect_said() {
    local what=$1 fragment end deadline
    shift
    deadline=$(($(now_ms) + 30000))
    for fragment in "$@"; do
        until end=$(said_after "$said_pos" "$fragment") && [ -n "$end" ]; do
            if (($(now_ms) > deadline)); then
                echo "what Orca said since \"${last_said:-its start}\":" >&2
                tail -c +$((said_pos + 1)) "$said" | sed 's/^/  /' >&2
                fail "Orca did not say $what: no \"$fragment\" within 30 s"
            fi
            sleep 0.1
            collect_speech
        done
        said_pos=$end
        last_said=$fragment
    done
}
last_said=""

# key <keys...>: keys to the window that has the keyboard focus.
key() {
    xdotool key "$@"
}

# ---------------------------------------------------------------------------------------------------
# The run.

(
    cd "$work/out"
    exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/app/velundra" >"$work/program.out" 2>&1
) &
app_pid=$!
main_shown() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
    main=$(find_window "$start_caption")
}
wait_for 30 "main window" main_shown
xdotool windowactivate --sync "$main" >/dev/null
wait_for 10 "keyboard focus in the main window" focus_on "$main"

expect_said "the window and the name field" "$start_caption" "Ваше имя: text"
xdotool type --delay 60 "Аня"
expect_said "the name echoed" $'А \nн \nя \n'
key Tab
expect_said "Start" "Старт push button"
key Return

for n in $(seq 60); do
    question=${questions[3 * n - 3]}
    expect_said "question $n" "${questions[3 * n - 1]}" "selected radio button" "$question"
    if ((n == 1)); then
        key Up
        expect_said "the first answer of question 1" "${questions[1]}" "selected radio button" "$question"
    fi
    key Return
done

expect_said "the result" "$result_type" "${result_lines[@]}"
# Orca's "where am I", on the keypad of its desktop layout.
key KP_Enter
expect_said "the result on \"where am I\"" "$result_type" "${result_lines[@]}"

for stage in $(seq 8); do
    title=${poles[stage - 1]}
    opening=""
    for slot in $(seq 0 15); do
        [ "${titles[slot]}" != "$title" ] || opening=${openings[slot]}
    done
    [ -n "$opening" ] || fail "no pole titled $title in $content/typology.cpp"
    key Return
    expect_said "pole $stage" "$title" "$opening"
    if ((stage == 1)); then
        key KP_Enter
        expect_said "pole 1 on \"where am I\"" "$title" "$opening"
    fi
done

key Return
expect_said "the start screen after the reset" "Ваше имя: text"
# Back from the name field to the result button.
key shift+Tab
expect_said "the result button" "результат push button"
key Return
expect_said "the save dialog" "$dialog_title dialog"
dialog=$(find_window "$dialog_title") || fail "no save dialog"
wait_for 10 "keyboard focus in the save dialog" focus_on "$dialog"
# Into a folder that does not exist, which stops root as well. Return only once Orca has echoed the last
# keys: a key that it takes in after the warning has opened makes it skip the warning's window.
target="$work/out/нет такой папки/результат.txt"
key ctrl+a
xdotool type --delay 30 "$target"
expect_said "the file name typed" $'dot \nt \nx \nt \n'
key Return
expect_said "the warning" "$message_title" "Не удалось сохранить результат"
key Return
expect_said "the result button after the warning" "результат push button"

[ ! -e "$work/out/нет такой папки" ] || fail "the save made the missing folder"
if grep -q "keyEventError" "$work/program.out"; then
    echo "note: Orca answered some keys later than the program waits; they reached the program all the same"
fi
stop "$orca_pid"
echo "PASS: Orca said every screen of the run ($(wc -l <"$said") utterances)"
