# Sourced by the scripts that drive the built program on a private X server with real X input.
# Provides: a work folder ($work), an Xvfb display, the program's start, a whole test (name, sixty answers,
# the walk-through), the save dialog and the comparison of a saved file with a golden file.
# Needs Xvfb, xdotool, setxkbmap and xclip: without them the sourcing script is skipped (exit code 77), or
# fails under CI, where a skip would hide that the test never ran.
# With VELUNDRA_E2E_ARTIFACTS=<dir> a failure leaves a screenshot and the saved files there.

for tool in Xvfb xdotool setxkbmap xclip cmp sed; do
    if ! command -v "$tool" >/dev/null; then
        if [ -n "${CI:-}" ]; then
            echo "FAIL: $tool is not installed" >&2
            exit 1
        fi
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

readonly start_caption="Тест по соционике:  определение типа личности."
readonly dialog_title="Сохранение результатов теста"
readonly message_title="Velundra"
readonly person="Тестовый Пользователь Ёжиков-Щукин"
# "Дата проведения теста: " in Windows-1251, and CR, as raw bytes for sed and grep.
date_label=$(printf '\xc4\xe0\xf2\xe0 \xef\xf0\xee\xe2\xe5\xe4\xe5\xed\xe8\xff \xf2\xe5\xf1\xf2\xe0: ')
readonly date_label cr=$'\r'

work=$(mktemp -d "${TMPDIR:-/tmp}/velundra-e2e.XXXXXX")
mkdir -p "$work/out"
xvfb_pid=""
app_pid=""
main=""

stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 40); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Scripts that make read-only folders in $work register a function here that makes them writable again.
before_cleanup=""
cleanup() {
    stop "$app_pid"
    stop "$xvfb_pid"
    [ -z "$before_cleanup" ] || "$before_cleanup"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM HUP
# A command that fails under set -e would otherwise end the test without a word.
set -E
trap 'fail "unexpected failure (status $?) at line $LINENO: $BASH_COMMAND"' ERR

fail() {
    trap - ERR
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -n "$app_pid" ]; then
        echo "windows of the program:" >&2
        for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
            echo "  $w: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
        done
        if [ -n "${VELUNDRA_E2E_ARTIFACTS:-}" ]; then
            mkdir -p "$VELUNDRA_E2E_ARTIFACTS"
            command -v import >/dev/null && import -window root "$VELUNDRA_E2E_ARTIFACTS/screen.png" 2>/dev/null || true
            cp -r "$work/out" "$VELUNDRA_E2E_ARTIFACTS/" 2>/dev/null || true
        fi
    fi
    echo "files written since the start, under $work:" >&2
    find "$work" -path "$work/runtime" -prune -o -type f -newer "$work/display" -printf '  %p (%s bytes)\n' >&2 2>/dev/null || true
    echo "program output:" >&2
    cat "$work/program.out" >&2 2>/dev/null || true
    exit 1
}

now_ms() {
    echo $(( $(date +%s%N) / 1000000 ))
}

# wait_for <seconds> <what> <command...>: polls the command until it succeeds or the time is up.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(( $(now_ms) + seconds * 1000 ))
    until "$@"; do
        (( $(now_ms) < deadline )) || fail "no $what within ${seconds} s"
        sleep 0.05
    done
}

# focus_on <window>: the X keyboard focus is on the window, so keys sent now reach it.
focus_on() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# The text of the focused line edit, through select all, copy and the X clipboard.
field_text() {
    xdotool key ctrl+a ctrl+c
    xclip -o -selection clipboard 2>/dev/null
}

field_holds() {
    [ "$(field_text)" = "$1" ]
}

# expect_field <seconds> <what> <text>: fails, naming what the field holds, unless it holds the text.
expect_field() {
    local seconds=$1 what=$2 text=$3
    local deadline=$(( $(now_ms) + seconds * 1000 ))
    until field_holds "$text"; do
        (( $(now_ms) < deadline )) || fail "$what holds \"$(field_text)\" instead of \"$text\""
        sleep 0.1
    done
}

caption_is() {
    [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$1" ]
}

caption_is_not() {
    [ "$(xdotool getwindowname "$main" 2>/dev/null)" != "$1" ]
}

# Prints the program's shown window with this caption.
find_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

window_shown() {
    find_window "$1" >/dev/null
}

window_gone() {
    ! find_window "$1" >/dev/null
}

# click <x> <y>: a left click at client coordinates of the main window (there is no frame).
click() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
}

# Client coordinates of the controls.
readonly name_field=(300 90) start_button=(53 144) next_button=(136 144) result_button=(149 144)
readonly first_answer=(24 48)

# A private X server on a free display; sets DISPLAY.
start_x_server() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.out" &
    xvfb_pid=$!
    display_ready() {
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb stopped: $(cat "$work/xvfb.out")"
        [ -n "$(head -n1 "$work/display")" ]
    }
    wait_for 20 "display from Xvfb" display_ready
    export DISPLAY=":$(head -n1 "$work/display" | tr -d '[:space:]')"
    echo "Xvfb on display $DISPLAY"
    # Cyrillic in the keymap from the start. Otherwise xdotool maps each Cyrillic letter onto a spare key
    # just before pressing it and unmaps it right after, and a program that reads the new keymap too late,
    # as under load, gets another letter or none.
    setxkbmap -layout us,ru || fail "setxkbmap could not load the us,ru layouts"
}

# start_program <folder> <command...>: runs the command in the folder, its output in $work/program.out,
# and waits for the main window on the start screen.
start_program() {
    local folder=$1
    shift
    (
        cd "$folder"
        unset SESSION_MANAGER
        exec "$@" >"$work/program.out" 2>&1
    ) &
    app_pid=$!
    main_shown() {
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
        main=$(find_window "$start_caption") || return 1
    }
    main=""
    wait_for 30 "main window" main_shown
    local geometry
    geometry=$(xdotool getwindowgeometry "$main")
    [[ $geometry == *"Position: 201,109"* ]] || fail "the window is not at 201,109: $geometry"
}

stop_program() {
    stop "$app_pid"
    app_pid=""
    main=""
}

# The first answer is clicked on the questions below; the others keep the second answer that a new
# question comes up with.
first_answer_on() {
    local n=$1
    (( n <= 15 || n % 4 == 0 )) || { (( n >= 31 && n <= 39 && n % 2 == 1 )); }
}

# The name, sixty answers, the walk-through and back on the start screen. Next is pressed by mouse and by
# Enter in turn.
run_whole_test() {
    click "${name_field[@]}"
    wait_for 10 "keyboard focus in the main window" focus_on "$main"
    xdotool type --delay 60 "$person"
    expect_field 10 "the name field" "$person"
    click "${start_button[@]}"
    wait_for 10 "question 1" caption_is "$start_caption (1/60)"

    local n
    for n in $(seq 60); do
        if first_answer_on "$n"; then
            click "${first_answer[@]}"
        fi
        if (( n % 2 )); then
            xdotool key Return
        else
            click "${next_button[@]}"
        fi
        if (( n < 60 )); then
            wait_for 10 "question $((n + 1))" caption_is "$start_caption ($((n + 1))/60)"
        else
            wait_for 10 "result" caption_is_not "$start_caption (60/60)"
        fi
    done
    local previous
    previous=$(xdotool getwindowname "$main")
    echo "result: $previous"

    # The walk-through: eight poles, then the start screen again. The last press is a click.
    local press
    for press in $(seq 8); do
        if (( press % 2 )); then
            xdotool key Return
        else
            click "${next_button[@]}"
        fi
        wait_for 10 "pole $press" caption_is_not "$previous"
        previous=$(xdotool getwindowname "$main")
        echo "pole $press: $previous"
    done
    click "${next_button[@]}"
    wait_for 10 "start screen after the walk-through" caption_is "$start_caption"
}

dialog_or_warning() {
    window_shown "$dialog_title" || window_shown "$message_title"
}

# save_through_dialog <path> [short]: the result button, then the path typed over the proposed name in
# the file name field, which has the focus; "short" picks the second file type with the keyboard first.
# A scored test can always be saved, so a warning before the dialog fails the test.
save_through_dialog() {
    local target=$1 kind=${2:-full}
    click "${result_button[@]}"
    wait_for 15 "save dialog" dialog_or_warning
    ! window_shown "$message_title" || fail "a warning came before the save dialog"
    local dialog
    dialog=$(find_window "$dialog_title")
    wait_for 10 "keyboard focus in the save dialog" focus_on "$dialog"
    if [ "$kind" = short ]; then
        # From the file name field, Tab reaches the file type list.
        xdotool key Tab
        xdotool key Down
        xdotool key shift+Tab
    fi
    xdotool key ctrl+a
    xdotool type --delay 30 "$target"
    expect_field 10 "the dialog's file name field" "$target"
    xdotool key Return
}

mask_date() {
    LC_ALL=C sed "s/^\\(${date_label}\\)[^${cr}]*${cr}\$/\\1<date>${cr}/" "$1"
}

# expect_golden <saved> <golden> [lines]: byte for byte, the date line's value masked; with a line count,
# only that many first lines of the golden file.
expect_golden() {
    local saved=$1 golden=$2 lines=${3:-}
    LC_ALL=C grep -aq "^${date_label}[^${cr}]*[0-9]" "$saved" || fail "the date line holds no date"
    [ -f "$golden" ] || fail "no golden file $golden"
    if [ -n "$lines" ]; then
        # Not piped into head: sed would be killed by SIGPIPE and fail the pipeline, now and then.
        mask_date "$golden" >"$work/expected.whole"
        head -n "$lines" "$work/expected.whole" >"$work/expected.masked"
    else
        mask_date "$golden" >"$work/expected.masked"
    fi
    mask_date "$saved" >"$work/saved.masked"
    if ! cmp "$work/expected.masked" "$work/saved.masked"; then
        if command -v iconv >/dev/null && command -v diff >/dev/null; then
            diff <(iconv -f CP1251 -t UTF-8 "$work/expected.masked") <(iconv -f CP1251 -t UTF-8 "$work/saved.masked") >&2 || true
        fi
        fail "$saved differs from $golden"
    fi
}
