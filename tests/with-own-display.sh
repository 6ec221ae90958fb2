#!/usr/bin/env bash
# Runs a command on an X server of its own. Tests that move the real pointer or read pixels back
# from the screen would otherwise share one server with every test running beside them: one
# test's pointer lands in another's window, and windows cover each other's pixels.
# Without Xvfb the command runs on whatever display there is.
set -u
if ! command -v Xvfb >/dev/null; then
    exec "$@"
fi

number_file="$(mktemp)"
# -displayfd lets the server pick a free display itself, so parallel tests never race for one;
# -noreset: a server resets when its last client leaves, dropping a test that connects just then.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file"' EXIT

# The number is written once the server accepts clients; a line end says it is complete.
for _ in $(seq 1 1000); do
    if [ "$(wc -l <"$number_file")" -gt 0 ]; then
        break
    fi
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-own-display: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.01
done
if [ "$(wc -l <"$number_file")" -eq 0 ]; then
    echo "with-own-display: Xvfb gave no display number" >&2
    exit 1
fi

DISPLAY=":$(head -n 1 "$number_file")" "$@"
