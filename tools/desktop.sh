# Sourced by the picture scripts: runs a command on a desktop of its own, a real X server (Xvfb)
# with a window manager (openbox) for the frames, in Russian formats as the program's users see it
# (dates in full, decimal commas). The server and the window manager end with the script.
#   on_desktop COMMAND [ARG...]
# Needs xvfb and openbox.
on_desktop() {
    local display=:$((200 + $$ % 500))
    Xvfb "$display" -screen 0 1100x720x24 -nolisten tcp >/dev/null 2>&1 &
    desktop_pids=$!
    trap 'kill $desktop_pids 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    DISPLAY=$display openbox >/dev/null 2>&1 &
    desktop_pids="$! $desktop_pids"
    sleep 1
    DISPLAY=$display QT_QPA_PLATFORM=xcb LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 "$@"
}
