#!/usr/bin/env bash
# Rebuilds every generated asset in Resources/ from its sources in art/:
# the stage pictures, sheets and particles; the interface and story pictures; the sounds;
# the application icon.
# Data files (Resources/*.json), layouts (Resources/layouts/) and the font are
# written by hand and are their own sources. See docs/assets.md.
#
#   bash tools/build_assets.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps-art.sh
bash tools/build_stage_art.sh
bash tools/build_ui_art.sh
bash tools/build_sounds.sh
bash tools/build_icon.sh
echo "Assets rebuilt. 'bash tools/contact_sheet.sh' makes a contact sheet of every picture."
