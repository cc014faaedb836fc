#!/bin/sh
# Adds this unpacked copy of Velundra to the desktop's application menu of the current user.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$apps"
sed -e "s|^Exec=.*|Exec=\"$here/velundra\"|" -e "s|^Icon=.*|Icon=$here/velundra.png|" \
    "$here/velundra.desktop" > "$apps/velundra.desktop"
echo "Added: $apps/velundra.desktop"
